#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pluginsdk/plugin.h"
#include "Library.h"
#include "OutputFolder.h"
#include "Scenario.h"
#include "TraceFile.h"
#include "World.h"

namespace host {

class Report;

// A failure that stops the scenario: the plugin cannot be loaded, a frame
// cannot be written.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The simulated host: one world, at most one plugin loaded at a time.
class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Runs a parsed scenario: a marker line in the trace before each
    // command. Returns the exit status: 0 when every expect held, 1 when one
    // failed, 2 when the scenario had to stop (the plugin cannot be loaded, a
    // frame or the trace cannot be written, no memory is left). Messages go
    // to errors as "FILE:LINE: ...".
    int run(const std::vector<Command>& commands, const std::string& fileName, std::string& errors);

    // Carries out one command. Returns the failure of an expect, or an empty
    // text; throws HostError when the scenario cannot go on.
    std::string execute(const Command& command);

    void load(const std::string& path);
    // Unloads the plugin; afterwards none of its callbacks can run.
    void unload();
    bool loaded() const { return plugin_ != nullptr; }

    sim::World world;
    OutputFolder frames;
    // Where the trace goes as a file, if it does: a run stops when it
    // cannot be written.
    const TraceFile* traceFile = nullptr;
    std::shared_ptr<CVarManagerWrapper> cvarManager;
    std::shared_ptr<GameWrapper> gameWrapper;
    // Told of every step, loaded plugin and frame picture when set; every
    // frame is then painted.
    Report* report = nullptr;

private:
    sim::Server& server(Slot slot);
    sim::Image paintFrame();
    void writeFrame(const std::string& path);

    Library library_;
    std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> plugin_;
    void (*deleteMe_)() = nullptr;
};

// What the host finds by name in a plugin library.
struct PluginExports {
    const BakkesMod::Plugin::PluginDescriptor* descriptor = nullptr;
    std::uintptr_t (*getPlugin)() = nullptr;
    void (*deleteMe)() = nullptr;
};

// Opens the plugin library at PATH and checks its exports, running nothing
// of the plugin but its library's start-up. Returns "cannot load PATH: why"
// or "refusing PATH: why" (the library closed again), or an empty text.
std::string openPlugin(Library& library, const std::string& path, PluginExports& exports);

// Checks what a plugin library exports; returns why it is refused, or an
// empty text.
std::string checkDescriptor(const BakkesMod::Plugin::PluginDescriptor* descriptor,
                            std::uintptr_t (*getPlugin)(), void (*deleteMe)());

// The descriptor as the trace notes it; the source path shrinks to its file
// name so that every checkout and platform notes the same line.
std::string describeDescriptor(const BakkesMod::Plugin::PluginDescriptor& descriptor);

}  // namespace host
