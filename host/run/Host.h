#pragma once

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pluginsdk/plugin.h"
#include "Library.h"
#include "PluginLibrary.h"
#include "RunObserver.h"
#include "Scenario.h"
#include "World.h"

namespace host {

// A failure that stops the scenario: the plugin cannot be loaded, or it let
// an exception out.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls into the plugin. An exception it lets out becomes a HostError "the
// plugin threw TYPE: WHAT", its text as messages echo texts; running out of
// memory stays std::bad_alloc, whoever ran out.
template <class Call>
void intoPlugin(Call&& call);

class Host;

// Holds each command of a run to rules, as the validator's checks do: told
// before the command runs, asked after it. A broken rule stops the run.
class Judge {
public:
    virtual ~Judge() = default;
    virtual void before(const Command& command) = 0;
    // The rule the command broke, in words, or an empty text.
    virtual std::string after(const Command& command) = 0;
};

// Makes a judge of a host's run, the host's trace lines going on to FORWARD.
using JudgeMaker = std::unique_ptr<Judge> (*)(Host& host, sim::Trace::Sink forward);

// The simulated host: one world, at most one plugin loaded at a time.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Runs a scenario's commands as COMMANDS reads them, a marker line in
    // the trace before each command, telling the observer of each step. Returns the exit status: 0
    // when every expect held, 1 when one failed or the judge found a rule
    // broken (the run stops there), 2 when the scenario had to stop (the
    // plugin cannot be loaded or let an exception out, an output failed, no
    // memory is left); the observer hears why.
    // A malformed line throws ScenarioError when it is reached.
    int run(CommandReader commands);

    // Carries out one command. Returns the failure of an expect, or an empty
    // text; throws HostError when the scenario cannot go on, also when the
    // plugin called the host from another thread meanwhile.
    std::string execute(const Command& command);

    void load(const std::string& path);
    // Unloads the plugin; afterwards none of its callbacks can run. Throws
    // HostError when the plugin let an exception out or called the host
    // from another thread.
    void unload();
    bool loaded() const { return plugin_ != nullptr; }

    sim::World world;
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;
    // Never null: told of every step, plugin and painted frame.
    RunObserver* observer;
    // Every frame's drawing goes to the observer, not only a frame's with a
    // file.
    bool keepEveryDrawing = false;

    // Traces the run to SINK (none: untraced); with JUDGING, through the
    // judge it makes, which holds each command of run() to its rules.
    void traceTo(sim::Trace::Sink sink, JudgeMaker judging = nullptr);

private:
    std::string carryOut(const Command& command);
    // Throws HostError when the plugin called the host from another thread.
    void checkOneThread() const;
    sim::Server& server(Slot slot);
    // The game as the host reports it: canvas, games, servers, teams, car.
    void changeGame(const Command& command);
    void changeTeam(const Command& command);
    // An expect's failure, or an empty text.
    std::string failedExpectation(const Command& command) const;
    void frame(const Command& command);

    Library library_;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin_;
    void (*deleteMe_)() = nullptr;
    std::unique_ptr<Judge> judge_;
};

// The exception being handled, as "the plugin threw TYPE: WHAT".
std::string pluginThrew();

// "the plugin called METHOD from another thread"
std::string calledFromAnotherThread(std::string_view method);

template <class Call>
void intoPlugin(Call&& call) {
    try {
        call();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        throw HostError(pluginThrew());
    }
}

}  // namespace host
