// The wrapper operations: each one checks that it is called on the host's
// thread, records its call and answers from the current world.

#include <atomic>
#include <chrono>
#include <thread>

#include "pluginsdk/actors.h"
#include "pluginsdk/canvaswrapper.h"
#include "pluginsdk/cvarmanagerwrapper.h"
#include "pluginsdk/cvarwrapper.h"
#include "pluginsdk/gamewrapper.h"
#include "World.h"

using sim::World;

// ---------------------------------------------------------------------------------------------
// The host's thread

namespace {

// One test of a flag of the thread's own in every host call: the local
// exec model makes it a single load from the thread's block on ELF.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local bool onHostThread = false;

// Null means no stray call so far. The pointer is kept, not a copy of the text, which works
// because each name passed in is a string literal that lives as long as the program.
std::atomic<const char*> firstStrayCall{nullptr};
// Null until onStrayCall sets it. The function runs on the stray thread, not the host's, so it
// must cope with being called from there.
std::atomic<void (*)(const char*)> strayCallTeller{nullptr};

// The plugin called METHOD from another thread: noted, told, and the thread
// never returns to the plugin, which could go on to touch what it shares
// with the host's thread.
[[noreturn, gnu::cold]] void parkStrayThread(const char* method) {
    // The exchange stores the name only while the record is null, so with several stray threads
    // the first to get here wins. On failure it overwrites this local, hence a variable rather
    // than a plain nullptr.
    const char* none = nullptr;
    firstStrayCall.compare_exchange_strong(none, method);
    // Loaded once, so the test and the call use the same pointer even if onStrayCall replaces it
    // in between. The name is already recorded by now, so strayCall() has an answer if the
    // function asks.
    if (void (*tell)(const char*) = strayCallTeller.load()) tell(method);
    // One sleep would end after a day, and a noreturn function must not return, so it sleeps again
    // forever.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace

namespace sim {

// Null if no call has strayed since the last enterHostThread().
const char* strayCall() { return firstStrayCall.load(); }

void onStrayCall(void (*tell)(const char* method)) { strayCallTeller = tell; }

// The flag is thread-local, so this has to run on the very thread that will make the calls, before
// the first of them. A thread that has been marked stays marked.
void enterHostThread() {
    onHostThread = true;
    // Only the record is cleared: a thread parked earlier stays parked.
    firstStrayCall = nullptr;
}

}  // namespace sim

// ---------------------------------------------------------------------------------------------
// The calls

namespace {

// Every wrapper reaches the world the same way: there is one a process. A
// handle's address is the object it stands for (an actor, a console
// variable, the canvas), 0 for none.
World& world() { return World::current(); }
sim::Trace& trace() { return world().trace; }

// A call into the host, named as the trace names it: checked to come from
// the host's thread before anything else, then traced.
class HostCall {
public:
    // Taking the name as an array gives its length without a scan. N counts the closing zero, so
    // "ActorWrapper::IsNull" has N = 21 and a view of 20 characters. The view borrows the array,
    // which must outlive this object.
    template <std::size_t N>
    explicit HostCall(const char (&method)[N]) : method_(method, N - 1) {
        // A stray thread stops here, before it can reach the trace or the world and race with the
        // host's thread.
        if (!onHostThread) [[unlikely]]
            parkStrayThread(method);
    }
    // For calls whose result is nothing or a handle, so handle addresses stay out of the trace.
    // Methods call it before doing their work, which puts their line ahead of anything that work
    // traces.
    template <class... Args>
    void traced(const Args&... args) const {
        trace().call(method_, args...);
    }
    // Passes the result through after recording it together with the arguments, as in:
    // GetStringSize "33" 9 9 -> 108 72. The result comes first in the parameter list because the
    // arguments are a pack.
    template <class Result, class... Args>
    Result returns(Result result, const Args&... args) const {
        return trace().returns(result, method_, args...);
    }

private:
    std::string_view method_;
};

// An unchecked cast: T must be the type the address was taken from, and callers test for 0 before
// they dereference.
template <class T>
T* at(std::uintptr_t memory) {
    return reinterpret_cast<T*>(memory);
}

template <class T>
std::uintptr_t addressOf(T* object) {
    return reinterpret_cast<std::uintptr_t>(object);
}

// Gives the address of the value inside, not of the optional, because at() casts back to the
// value's type. An empty optional becomes the null handle.
template <class T>
std::uintptr_t addressOf(std::optional<T>& object) {
    return object ? addressOf(&*object) : 0;
}

// A null handle gives an empty name, so calls on it can still be traced. The view borrows the
// variable's own string.
std::string_view cvarName(std::uintptr_t memory) {
    return memory ? std::string_view(at<sim::CVar>(memory)->name) : std::string_view();
}

}  // namespace

// Game objects.

bool ActorWrapper::IsNull() const {
    const HostCall call("ActorWrapper::IsNull");
    return call.returns(memory == 0);
}

// A null handle answers 0, just as team number 0 does; IsNull tells them apart.
unsigned char ActorWrapper::GetTeamNum2() const {
    const HostCall call("ActorWrapper::GetTeamNum2");
    unsigned char number = memory ? at<sim::Actor>(memory)->teamNum : 0;
    return call.returns(number);
}

float BoostWrapper::GetCurrentBoostAmount() const {
    const HostCall call("BoostWrapper::GetCurrentBoostAmount");
    float amount = memory ? at<sim::Boost>(memory)->amount : 0.0f;
    return call.returns(amount);
}

BoostWrapper VehicleWrapper::GetBoostComponent() const {
    const HostCall call("VehicleWrapper::GetBoostComponent");
    call.traced();
    // A car without a boost gives a null handle, on which GetCurrentBoostAmount answers 0.
    return BoostWrapper(memory ? addressOf(at<sim::Car>(memory)->boost) : 0);
}

// The handle here is the team's own address, as GetCurrentColorList passes it on. A null handle or
// an index other than 0 gets a default colour.
LinearColor StructArrayWrapper<LinearColor>::Get(int index) const {
    const HostCall call("StructArrayWrapper<LinearColor>::Get");
    // Each team's colour list holds one colour.
    LinearColor color = memory && index == 0 ? at<sim::Team>(memory)->color : LinearColor{};
    return call.returns(color, index);
}

int TeamInfoWrapper::GetScore() const {
    const HostCall call("TeamInfoWrapper::GetScore");
    int score = memory ? at<sim::Team>(memory)->score : 0;
    return call.returns(score);
}

StructArrayWrapper<LinearColor> TeamWrapper::GetCurrentColorList() const {
    const HostCall call("TeamWrapper::GetCurrentColorList");
    call.traced();
    // The list has no object of its own, so the team's address goes on unchanged and the colour is
    // read only when Get is called.
    return StructArrayWrapper<LinearColor>(memory);
}

bool ArrayWrapper<TeamWrapper>::IsNull() const {
    const HostCall call("ArrayWrapper<TeamWrapper>::IsNull");
    return call.returns(memory == 0);
}

int ArrayWrapper<TeamWrapper>::Count() const {
    const HostCall call("ArrayWrapper<TeamWrapper>::Count");
    int count = memory ? static_cast<int>(at<std::vector<sim::Team>>(memory)->size()) : 0;
    return call.returns(count);
}

TeamWrapper ArrayWrapper<TeamWrapper>::Get(int index) const {
    const HostCall call("ArrayWrapper<TeamWrapper>::Get");
    call.traced(index);
    if (memory == 0) return TeamWrapper(0);
    auto& teams = *at<std::vector<sim::Team>>(memory);
    // Out of range gives a null handle, not an error: with two teams, both -1 and 2 do.
    if (index < 0 || static_cast<std::size_t>(index) >= teams.size()) return TeamWrapper(0);
    // The handle points into the vector's storage, so anything that makes the vector reallocate
    // leaves it dangling.
    return TeamWrapper(addressOf(&teams[static_cast<std::size_t>(index)]));
}

PlayerControllerWrapper GameEventWrapper::GetLocalPrimaryPlayer() const {
    const HostCall call("GameEventWrapper::GetLocalPrimaryPlayer");
    call.traced();
    return PlayerControllerWrapper(memory ? addressOf(at<sim::Server>(memory)->player) : 0);
}

ArrayWrapper<TeamWrapper> TeamGameEventWrapper::GetTeams() const {
    const HostCall call("TeamGameEventWrapper::GetTeams");
    call.traced();
    // A missing list gives a null handle, while a list that is present but empty gives a non-null
    // one whose Count is 0.
    return ArrayWrapper<TeamWrapper>(memory ? addressOf(at<sim::Server>(memory)->teams) : 0);
}

int ServerWrapper::GetSecondsRemaining() const {
    const HostCall call("ServerWrapper::GetSecondsRemaining");
    int seconds = memory ? at<sim::Server>(memory)->seconds : 0;
    return call.returns(seconds);
}

// The console.

void CVarWrapper::bindTo(std::shared_ptr<bool> flag) {
    const HostCall call("CVarWrapper::bindTo");
    call.traced(cvarName(memory));
    if (memory == 0 || !flag) return;
    auto& cvar = *at<sim::CVar>(memory);
    *flag = sim::leadingInt(cvar.text) != 0;
    // Moved only after the write above, since a moved-from shared_ptr is empty. The variable now
    // shares ownership, so the flag lives on even if the plugin drops its own pointer.
    cvar.boundFlags.push_back(std::move(flag));
}

void CVarWrapper::addOnValueChanged(std::function<void(std::string, CVarWrapper)> callback) {
    const HostCall call("CVarWrapper::addOnValueChanged");
    call.traced(cvarName(memory));
    // An empty function is dropped here, because calling one later would throw
    // std::bad_function_call.
    if (memory == 0 || !callback) return;
    at<sim::CVar>(memory)->changeCallbacks.push_back(std::move(callback));
}

bool CVarWrapper::getBoolValue() const {
    const HostCall call("CVarWrapper::getBoolValue");
    // Values are held as text and parsed at each call. This is the test bindTo uses for a flag's
    // first value, so the two agree.
    bool value = memory && sim::leadingInt(at<sim::CVar>(memory)->text) != 0;
    return call.returns(value, cvarName(memory));
}

int CVarWrapper::getIntValue() const {
    const HostCall call("CVarWrapper::getIntValue");
    int value = memory ? sim::leadingInt(at<sim::CVar>(memory)->text) : 0;
    return call.returns(value, cvarName(memory));
}

void CVarWrapper::setValue(int value) {
    const HostCall call("CVarWrapper::setValue");
    call.traced(cvarName(memory), value);
    if (memory == 0) return;
    // The number goes in as decimal text, 42 as "42", the form getIntValue parses back.
    world().setCvar(*at<sim::CVar>(memory), std::to_string(value));
}

CVarWrapper CVarManagerWrapper::registerCvar(std::string name, std::string defaultValue,
                                             std::string description, bool searchable, bool hasMin,
                                             float min, bool hasMax, float max, bool saveToConfig) {
    const HostCall call("CVarManagerWrapper::registerCvar");
    call.traced(name, defaultValue, description, searchable, hasMin, min, hasMax, max,
                saveToConfig);
    // Only the name and default reach the world; the description, limits and switches go no
    // further than the trace.
    return CVarWrapper(addressOf(&world().registerCvar(name, defaultValue)));
}

CVarWrapper CVarManagerWrapper::getCvar(std::string name) {
    const HostCall call("CVarManagerWrapper::getCvar");
    call.traced(name);
    sim::CVar* cvar = world().findCvar(name);
    // The world can know a variable that is not registered; the plugin gets a null handle for it,
    // as for an unknown name.
    return CVarWrapper(cvar && cvar->registered ? addressOf(cvar) : 0);
}

void CVarManagerWrapper::log(std::string text) {
    const HostCall call("CVarManagerWrapper::log");
    call.traced(text);
}

// The game.

void GameWrapper::HookEvent(std::string eventName, std::function<void(std::string)> callback) {
    const HostCall call("GameWrapper::HookEvent");
    call.traced(eventName);
    // Hooking an event twice adds two entries. The name is moved away here, so it has to be traced
    // first.
    if (callback) world().hooks.push_back({std::move(eventName), std::move(callback)});
}

void GameWrapper::UnhookEvent(std::string eventName) {
    const HostCall call("GameWrapper::UnhookEvent");
    call.traced(eventName);
    // Removes every hook with exactly this name, however many there are; an unknown name changes
    // nothing.
    std::erase_if(world().hooks,
                  [&](const sim::Hook& hook) { return hook.eventName == eventName; });
}

void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    const HostCall call("GameWrapper::RegisterDrawable");
    call.traced();
    if (callback) {
        // Held through a shared pointer, so code that has copied the pointer keeps the callback
        // alive even if UnregisterDrawables empties the list meanwhile.
        world().drawables.push_back(
            std::make_shared<const std::function<void(CanvasWrapper)>>(std::move(callback)));
    }
}

void GameWrapper::UnregisterDrawables() {
    const HostCall call("GameWrapper::UnregisterDrawables");
    call.traced();
    world().drawables.clear();
}

bool GameWrapper::IsInGame() const {
    const HostCall call("GameWrapper::IsInGame");
    return call.returns(world().inGame);
}

bool GameWrapper::IsInOnlineGame() const {
    const HostCall call("GameWrapper::IsInOnlineGame");
    // The world's own flag, not worked out from whether GetOnlineGame would find a server.
    return call.returns(world().inOnlineGame);
}

ServerWrapper GameWrapper::GetGameEventAsServer() const {
    const HostCall call("GameWrapper::GetGameEventAsServer");
    call.traced();
    return ServerWrapper(addressOf(world().localServer));
}

ServerWrapper GameWrapper::GetOnlineGame() const {
    const HostCall call("GameWrapper::GetOnlineGame");
    call.traced();
    return ServerWrapper(addressOf(world().onlineServer));
}

CarWrapper GameWrapper::GetLocalCar() const {
    const HostCall call("GameWrapper::GetLocalCar");
    call.traced();
    return CarWrapper(addressOf(world().car));
}

// The canvas.

namespace {
// There is no test for 0 here, so a canvas handle must stand for a live canvas.
sim::Canvas& canvasAt(std::uintptr_t memory) { return *at<sim::Canvas>(memory); }
}  // namespace

Vector2 CanvasWrapper::GetSize() const {
    const HostCall call("CanvasWrapper::GetSize");
    return call.returns(canvasAt(memory).size);
}

Vector2F CanvasWrapper::GetStringSize(std::string text, float xScale, float yScale) const {
    const HostCall call("CanvasWrapper::GetStringSize");
    // Depends on the text and scales alone; the canvas is not consulted.
    return call.returns(sim::measureText(text, xScale, yScale), text, xScale, yScale);
}

void CanvasWrapper::SetPosition(Vector2 position) {
    const HostCall call("CanvasWrapper::SetPosition");
    call.traced(position);
    // Stays in force for the FillBox and DrawString calls that follow, as the colour does.
    canvasAt(memory).position = position;
}

void CanvasWrapper::SetColor(char red, char green, char blue, char opacity) {
    const HostCall call("CanvasWrapper::SetColor");
    // Where char is signed, an opacity of 200 arrives as -56; the cast to an unsigned byte brings
    // 200 back.
    sim::Rgba color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                    static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(opacity)};
    call.traced(int{color.r}, int{color.g}, int{color.b}, int{color.a});
    canvasAt(memory).color = color;
}

void CanvasWrapper::FillBox(Vector2 size) {
    const HostCall call("CanvasWrapper::FillBox");
    call.traced(size);
    auto& canvas = canvasAt(memory);
    // With no drawing attached, the call is traced and paints nothing.
    if (canvas.drawing) canvas.drawing->box(canvas.position, size, canvas.color);
}

void CanvasWrapper::DrawString(std::string text, float xScale, float yScale) {
    const HostCall call("CanvasWrapper::DrawString");
    call.traced(text, xScale, yScale);
    auto& canvas = canvasAt(memory);
    if (canvas.drawing) canvas.drawing->text(canvas.position, text, xScale, yScale, canvas.color);
}
