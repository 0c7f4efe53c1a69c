/*
 * Carries out a scenario's commands on a simulated game world with one plugin loaded into it. The
 * run loop takes each command through the judge's look before it, the command itself, a check for
 * calls from a stray thread, and the judge's verdict, and tells the observer each outcome.
 * Commands either act on the plugin (load, unload, variable, event, frame), change the world it
 * reads, or compare the world with an expectation. A failed expectation comes back as text and
 * lets the run go on; a HostError ends it.
 */
#include "Host.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "Escape.h"
#include "OutputFolder.h"

namespace host {

using BakkesMod::Plugin::BakkesModPlugin;
using BakkesMod::Plugin::PluginDescriptor;

// Must be called while an exception is being handled: the bare rethrow below ends the program when
// there is none.
std::string pluginThrew() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string name = "an unknown type";
    if (type) {
        int status = 0;
        // The demangler allocates its result with malloc, so free releases it. If demangling
        // fails, the mangled name is used instead.
        const std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
        name = status == 0 && demangled ? demangled.get() : type->name();
    }
    std::string text = "the plugin threw " + echoedPath(name);
    try {
        // Rethrowing is how the message is reached: a std::exception adds its what(), and anything
        // else leaves the type name alone.
        throw;
    } catch (const std::exception& exception) {
        text += ": " + echoed(exception.what());
    } catch (...) {
    }
    return text;
}

std::string calledFromAnotherThread(std::string_view method) {
    return "the plugin called " + escapedBare(method) + " from another thread";
}

namespace {

// An observer that hears nothing: a host nobody follows.
RunObserver unobserved;

}  // namespace

// Both wrappers get the address of this host's world, so they act on the same game. The observer
// starts as one that does nothing, so calls to it need no null check.
Host::Host()
    : cvarManager(std::make_shared<CVarManagerWrapper>(reinterpret_cast<std::uintptr_t>(&world))),
      gameWrapper(std::make_shared<GameWrapper>(reinterpret_cast<std::uintptr_t>(&world))),
      observer(&unobserved) {}

Host::~Host() {
    // Nobody follows a host going away, and nothing the plugin does now can
    // change its run.
    world.trace.setSink({});
    // A destructor must not let an exception out, as that would end the program.
    try {
        unload();
    } catch (...) {
    }
}

void Host::traceTo(sim::Trace::Sink sink, JudgeMaker judging) {
    // The old judge goes first: a RuleChecker switches the trace off as it is destroyed, which
    // would undo a sink set before that.
    judge_.reset();
    if (judging) {
        // With a judge, the sink is handed to it instead of to the trace, and passing lines on
        // becomes the judge's task.
        judge_ = judging(*this, std::move(sink));
    } else {
        world.trace.setSink(std::move(sink));
    }
}

void Host::load(const std::string& path) {
    if (plugin_) {
        world.trace.note("a plugin is loaded already");
        return;
    }
    PluginExports exports;
    if (const std::string problem = openPlugin(library_, path, exports); !problem.empty()) {
        throw HostError(problem);
    }
    world.trace.note(describeDescriptor(*exports.descriptor));
    observer->pluginLoaded(exports.descriptor->pluginName, exports.descriptor->pluginVersion);
    std::uintptr_t singleton = 0;
    intoPlugin([&] { singleton = exports.getPlugin(); });
    // The number getPlugin returns is the address of a shared_ptr. Copying it makes the host an
    // owner too, until unload resets its copy.
    if (singleton != 0)
        plugin_ = *reinterpret_cast<const std::shared_ptr<BakkesModPlugin>*>(singleton);
    if (!plugin_) {
        library_.close();
        throw HostError("refusing " + echoedPath(path) + ": getPlugin gave no plugin object");
    }
    deleteMe_ = exports.deleteMe;
    // The wrappers are set before onLoad, so that the plugin finds them there. As plugin_ is
    // already set too, a throwing onLoad still leaves a plugin for the destructor to unload.
    plugin_->cvarManager = cvarManager;
    plugin_->gameWrapper = gameWrapper;
    intoPlugin([&] { plugin_->onLoad(); });
}

void Host::unload() {
    if (!plugin_) return;
    intoPlugin([&] { plugin_->onUnload(); });
    // The plugin's callbacks hold plain pointers to its object: they go
    // before the object does.
    world.removePluginCallbacks();
    deleteMe_();
    // The host's share goes before the library closes, because releasing the last one runs code
    // that lives in the library.
    plugin_.reset();
    library_.close();
    // Checked here as well as in execute, since the end of a run calls unload directly.
    checkOneThread();
}

void Host::checkOneThread() const {
    if (const char* method = sim::strayCall()) throw HostError(calledFromAnotherThread(method));
}

// Makes the server if there is none, so even a command that sets its teams or player to null
// leaves a server behind. Only ServerNull takes one away.
sim::Server& Host::server(Slot slot) {
    auto& server = slot == Slot::Local ? world.localServer : world.onlineServer;
    if (!server) server.emplace();
    return *server;
}

// Kept when someone looks at it: a frame with a file name, or every frame
// for a report.
void Host::frame(const Command& command) {
    if (command.frameName.empty() && !keepEveryDrawing) {
        intoPlugin([&] { world.drawFrame(nullptr); });
        return;
    }
    // Sized from the canvas as it is now, so a canvas command affects the frames after it.
    sim::Drawing drawing(world.canvasSize);
    intoPlugin([&] { world.drawFrame(&drawing); });
    observer->frameDrawn(drawing);
}

std::string Host::execute(const Command& command) {
    // The text is held until the thread check is done: a stray call throws and so outweighs a
    // failed expectation.
    std::string failure = carryOut(command);
    checkOneThread();
    return failure;
}

std::string Host::carryOut(const Command& command) {
    switch (command.op) {
    case Op::Load:
        load(command.libraryPath.empty() ? defaultPluginPath() : command.libraryPath);
        return {};
    case Op::Unload: unload(); return {};
    case Op::Cvar:
        intoPlugin([&] { world.setCvar(command.cvarName, command.cvarText); });
        return {};
    case Op::Event: intoPlugin([&] { world.fireEvent(command.eventName); }); return {};
    case Op::Frame: frame(command); return {};
    case Op::ExpectCvar:
    case Op::ExpectHooks:
    case Op::ExpectDrawables: return failedExpectation(command);
    default: changeGame(command); return {};
    }
}

void Host::changeGame(const Command& command) {
    switch (command.op) {
    case Op::Canvas: world.canvasSize = command.canvasSize; break;
    case Op::InGame: world.inGame = command.on; break;
    case Op::Online: world.inOnlineGame = command.on; break;
    case Op::ServerNull:
        (command.slot == Slot::Local ? world.localServer : world.onlineServer).reset();
        break;
    case Op::ServerSeconds: server(command.slot).seconds = command.seconds; break;
    case Op::ServerTeamsNull: server(command.slot).teams.reset(); break;
    case Op::ServerTeamsEmpty: server(command.slot).teams.emplace(); break;
    case Op::ServerTeam: changeTeam(command); break;
    case Op::ServerPlayerNull: server(command.slot).player.reset(); break;
    case Op::ServerPlayer:
        server(command.slot).player.emplace().teamNum =
            static_cast<std::uint8_t>(command.playerTeam);
        break;
    case Op::CarNone: world.car.reset(); break;
    case Op::CarNoBoost: world.car.emplace(); break;
    // Builds a new car each time, replacing the one before.
    case Op::CarBoost: world.car.emplace().boost.emplace().amount = command.boost; break;
    default: break;
    }
}

// The teams up to the index are made as needed: a new team's number is its
// index.
void Host::changeTeam(const Command& command) {
    auto& teams = server(command.slot).teams;
    if (!teams) teams.emplace();
    // With no teams and index 2, this adds teams numbered 0, 1 and 2, and the settings below then
    // change only the last.
    while (teams->size() <= static_cast<std::size_t>(command.teamIndex)) {
        sim::Team team;
        team.teamNum = static_cast<std::uint8_t>(teams->size());
        teams->push_back(team);
    }
    sim::Team& team = (*teams)[static_cast<std::size_t>(command.teamIndex)];
    if (command.teamNumber) team.teamNum = static_cast<std::uint8_t>(*command.teamNumber);
    if (command.teamScore) team.score = *command.teamScore;
    if (command.teamColor) team.color = *command.teamColor;
}

std::string Host::failedExpectation(const Command& command) const {
    if (command.op == Op::ExpectCvar) {
        const std::string expected =
            "expected cvar " + echoed(command.cvarName) + " " + echoed(command.cvarText);
        const sim::CVar* cvar = world.findCvar(command.cvarName);
        if (!cvar) return expected + ", got no such variable";
        // Compared as text, so "1" and "1.0" differ.
        if (cvar->text == command.cvarText) return {};
        return expected + ", got " + echoed(cvar->text);
    }
    const bool hooks = command.op == Op::ExpectHooks;
    const std::size_t count = hooks ? world.hooks.size() : world.drawables.size();
    if (count == static_cast<std::size_t>(command.expectedCount)) return {};
    return std::string("expected ") + (hooks ? "hooks " : "drawables ") +
           std::to_string(command.expectedCount) + ", got " + std::to_string(count);
}

// Returns 0 when all went well, 1 after a failed expectation or a broken rule, 2 when the run had
// to stop. If the second of three commands fails its expectation, the third still runs and the
// result is 1, unless something stops the run.
int Host::run(CommandReader commands) {
    int status = 0;
    while (const std::optional<Command> next = commands.next()) {
        const Command& command = *next;
        observer->stepStarted({command.line, command.op, command.text, command.frameName});
        world.trace.marker(command.line, command.text);
        std::string failure;
        std::string stop;  // why the run cannot go on
        std::string broken;
        try {
            if (judge_) judge_->before(command);
            failure = execute(command);
            // The rules are not consulted for a failed expectation.
            if (judge_ && failure.empty()) broken = judge_->after(command);
            stop = observer->checkpoint();
        } catch (const HostError& error) {
            stop = error.what();
        } catch (const OutputError& error) {
            stop = error.what();
        } catch (const std::bad_alloc&) {
            stop = "out of memory";
        }
        // A stop outranks a broken rule found in the same step.
        if (!stop.empty()) {
            observer->stepStopped(stop);
            return 2;
        }
        if (!broken.empty()) {
            observer->ruleBroken(broken);
            return 1;
        }
        observer->stepEnded(failure);
        if (!failure.empty()) status = 1;
    }
    if (!loaded()) return status;
    observer->shutdownStarted();
    world.trace.note("end of scenario: the host shuts down and unloads the plugin");
    try {
        unload();
    } catch (const HostError& error) {
        observer->stepStopped(error.what());
        return 2;
    }
    return status;
}

}  // namespace host
