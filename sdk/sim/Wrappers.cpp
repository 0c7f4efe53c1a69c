// The wrapper operations: each one records its call and answers from the
// current world.

#include "pluginsdk/actors.h"
#include "pluginsdk/canvaswrapper.h"
#include "pluginsdk/cvarmanagerwrapper.h"
#include "pluginsdk/cvarwrapper.h"
#include "pluginsdk/gamewrapper.h"
#include "World.h"

using sim::World;

namespace {

// Every wrapper reaches the world the same way: there is one a process. A
// handle's address is the object it stands for (an actor, a console
// variable, the canvas), 0 for none.
World& world() { return World::current(); }
sim::Trace& trace() { return world().trace; }

template <class T>
T* at(std::uintptr_t memory) {
    return reinterpret_cast<T*>(memory);
}

template <class T>
std::uintptr_t addressOf(T* object) {
    return reinterpret_cast<std::uintptr_t>(object);
}

template <class T>
std::uintptr_t addressOf(std::optional<T>& object) {
    return object ? addressOf(&*object) : 0;
}

std::string_view cvarName(std::uintptr_t memory) {
    return memory ? std::string_view(at<sim::CVar>(memory)->name) : std::string_view();
}

}  // namespace

// Game objects.

bool ActorWrapper::IsNull() const { return trace().returns(memory == 0, "ActorWrapper::IsNull"); }

unsigned char ActorWrapper::GetTeamNum2() const {
    unsigned char number = memory ? at<sim::Actor>(memory)->teamNum : 0;
    return trace().returns(number, "ActorWrapper::GetTeamNum2");
}

float BoostWrapper::GetCurrentBoostAmount() const {
    float amount = memory ? at<sim::Boost>(memory)->amount : 0.0f;
    return trace().returns(amount, "BoostWrapper::GetCurrentBoostAmount");
}

BoostWrapper VehicleWrapper::GetBoostComponent() const {
    trace().call("VehicleWrapper::GetBoostComponent");
    return BoostWrapper(memory ? addressOf(at<sim::Car>(memory)->boost) : 0);
}

LinearColor StructArrayWrapper<LinearColor>::Get(int index) const {
    // Each team's colour list holds one colour.
    LinearColor color = memory && index == 0 ? at<sim::Team>(memory)->color : LinearColor{};
    return trace().returns(color, "StructArrayWrapper<LinearColor>::Get", index);
}

int TeamInfoWrapper::GetScore() const {
    int score = memory ? at<sim::Team>(memory)->score : 0;
    return trace().returns(score, "TeamInfoWrapper::GetScore");
}

StructArrayWrapper<LinearColor> TeamWrapper::GetCurrentColorList() const {
    trace().call("TeamWrapper::GetCurrentColorList");
    return StructArrayWrapper<LinearColor>(memory);
}

bool ArrayWrapper<TeamWrapper>::IsNull() const {
    return trace().returns(memory == 0, "ArrayWrapper<TeamWrapper>::IsNull");
}

int ArrayWrapper<TeamWrapper>::Count() const {
    int count = memory ? static_cast<int>(at<std::vector<sim::Team>>(memory)->size()) : 0;
    return trace().returns(count, "ArrayWrapper<TeamWrapper>::Count");
}

TeamWrapper ArrayWrapper<TeamWrapper>::Get(int index) const {
    trace().call("ArrayWrapper<TeamWrapper>::Get", index);
    if (memory == 0) return TeamWrapper(0);
    auto& teams = *at<std::vector<sim::Team>>(memory);
    if (index < 0 || static_cast<std::size_t>(index) >= teams.size()) return TeamWrapper(0);
    return TeamWrapper(addressOf(&teams[static_cast<std::size_t>(index)]));
}

PlayerControllerWrapper GameEventWrapper::GetLocalPrimaryPlayer() const {
    trace().call("GameEventWrapper::GetLocalPrimaryPlayer");
    return PlayerControllerWrapper(memory ? addressOf(at<sim::Server>(memory)->player) : 0);
}

ArrayWrapper<TeamWrapper> TeamGameEventWrapper::GetTeams() const {
    trace().call("TeamGameEventWrapper::GetTeams");
    return ArrayWrapper<TeamWrapper>(memory ? addressOf(at<sim::Server>(memory)->teams) : 0);
}

int ServerWrapper::GetSecondsRemaining() const {
    int seconds = memory ? at<sim::Server>(memory)->seconds : 0;
    return trace().returns(seconds, "ServerWrapper::GetSecondsRemaining");
}

// The console.

void CVarWrapper::bindTo(std::shared_ptr<bool> flag) {
    trace().call("CVarWrapper::bindTo", cvarName(memory));
    if (memory == 0 || !flag) return;
    auto& cvar = *at<sim::CVar>(memory);
    *flag = sim::leadingInt(cvar.text) != 0;
    cvar.boundFlags.push_back(std::move(flag));
}

void CVarWrapper::addOnValueChanged(std::function<void(std::string, CVarWrapper)> callback) {
    trace().call("CVarWrapper::addOnValueChanged", cvarName(memory));
    if (memory == 0 || !callback) return;
    at<sim::CVar>(memory)->changeCallbacks.push_back(std::move(callback));
}

bool CVarWrapper::getBoolValue() const {
    bool value = memory && sim::leadingInt(at<sim::CVar>(memory)->text) != 0;
    return trace().returns(value, "CVarWrapper::getBoolValue", cvarName(memory));
}

int CVarWrapper::getIntValue() const {
    int value = memory ? sim::leadingInt(at<sim::CVar>(memory)->text) : 0;
    return trace().returns(value, "CVarWrapper::getIntValue", cvarName(memory));
}

void CVarWrapper::setValue(int value) {
    trace().call("CVarWrapper::setValue", cvarName(memory), value);
    if (memory == 0) return;
    world().setCvar(*at<sim::CVar>(memory), std::to_string(value));
}

CVarWrapper CVarManagerWrapper::registerCvar(std::string name, std::string defaultValue,
                                             std::string description, bool searchable, bool hasMin,
                                             float min, bool hasMax, float max, bool saveToConfig) {
    trace().call("CVarManagerWrapper::registerCvar", name, defaultValue, description, searchable,
                 hasMin, min, hasMax, max, saveToConfig);
    return CVarWrapper(addressOf(&world().registerCvar(name, defaultValue)));
}

CVarWrapper CVarManagerWrapper::getCvar(std::string name) {
    trace().call("CVarManagerWrapper::getCvar", name);
    sim::CVar* cvar = world().findCvar(name);
    return CVarWrapper(cvar && cvar->registered ? addressOf(cvar) : 0);
}

void CVarManagerWrapper::log(std::string text) { trace().call("CVarManagerWrapper::log", text); }

// The game.

void GameWrapper::HookEvent(std::string eventName, std::function<void(std::string)> callback) {
    trace().call("GameWrapper::HookEvent", eventName);
    if (callback) world().hooks.push_back({std::move(eventName), std::move(callback)});
}

void GameWrapper::UnhookEvent(std::string eventName) {
    trace().call("GameWrapper::UnhookEvent", eventName);
    std::erase_if(world().hooks,
                  [&](const sim::Hook& hook) { return hook.eventName == eventName; });
}

void GameWrapper::RegisterDrawable(std::function<void(CanvasWrapper)> callback) {
    trace().call("GameWrapper::RegisterDrawable");
    if (callback) {
        world().drawables.push_back(
            std::make_shared<const std::function<void(CanvasWrapper)>>(std::move(callback)));
    }
}

void GameWrapper::UnregisterDrawables() {
    trace().call("GameWrapper::UnregisterDrawables");
    world().drawables.clear();
}

bool GameWrapper::IsInGame() const {
    return trace().returns(world().inGame, "GameWrapper::IsInGame");
}

bool GameWrapper::IsInOnlineGame() const {
    return trace().returns(world().inOnlineGame, "GameWrapper::IsInOnlineGame");
}

ServerWrapper GameWrapper::GetGameEventAsServer() const {
    trace().call("GameWrapper::GetGameEventAsServer");
    return ServerWrapper(addressOf(world().localServer));
}

ServerWrapper GameWrapper::GetOnlineGame() const {
    trace().call("GameWrapper::GetOnlineGame");
    return ServerWrapper(addressOf(world().onlineServer));
}

CarWrapper GameWrapper::GetLocalCar() const {
    trace().call("GameWrapper::GetLocalCar");
    return CarWrapper(addressOf(world().car));
}

// The canvas.

namespace {
sim::Canvas& canvasAt(std::uintptr_t memory) { return *at<sim::Canvas>(memory); }
}  // namespace

Vector2 CanvasWrapper::GetSize() const {
    return trace().returns(canvasAt(memory).size, "CanvasWrapper::GetSize");
}

Vector2F CanvasWrapper::GetStringSize(std::string text, float xScale, float yScale) const {
    return trace().returns(sim::measureText(text, xScale, yScale), "CanvasWrapper::GetStringSize",
                           text, xScale, yScale);
}

void CanvasWrapper::SetPosition(Vector2 position) {
    trace().call("CanvasWrapper::SetPosition", position);
    canvasAt(memory).position = position;
}

void CanvasWrapper::SetColor(char red, char green, char blue, char opacity) {
    sim::Rgba color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                    static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(opacity)};
    trace().call("CanvasWrapper::SetColor", int{color.r}, int{color.g}, int{color.b}, int{color.a});
    canvasAt(memory).color = color;
}

void CanvasWrapper::FillBox(Vector2 size) {
    trace().call("CanvasWrapper::FillBox", size);
    auto& canvas = canvasAt(memory);
    if (canvas.drawing) canvas.drawing->box(canvas.position, size, canvas.color);
}

void CanvasWrapper::DrawString(std::string text, float xScale, float yScale) {
    trace().call("CanvasWrapper::DrawString", text, xScale, yScale);
    auto& canvas = canvasAt(memory);
    if (canvas.drawing) canvas.drawing->text(canvas.position, text, xScale, yScale, canvas.color);
}
