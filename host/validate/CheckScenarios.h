#pragma once

// The scenario texts the validator's checks play, drawn from a seed. The
// strictness level (1 to 10) sets how many rounds and random commands they
// hold; level 1 is a quick run for every change.

#include <cstdint>
#include <string>
#include <string_view>

#include "PluginNames.h"
#include "RandomScenario.h"

namespace host {

// What one strictness level plays; the level multiplies it.
inline constexpr int loadUnloadRounds = 100;
inline constexpr int randomMatchCount = 20;
inline constexpr int randomCommandsPerMatch = 100;
inline constexpr int unloadMidFrameRounds = 60;
inline constexpr int everyCallbackRounds = 20;

// One of the events that start (or stop) the overlay, as a scenario line.
std::string eventLine(Choices& choices, bool starts);
// The plugin's setting changed to the text, as a scenario line.
std::string settingLine(std::string_view text);

std::string loadUnload(std::uint64_t seed, int strictness);
std::string randomMatches(std::uint64_t seed, int strictness);
std::string oddSettingTexts(std::uint64_t seed, int strictness);
std::string unloadMidFrames(std::uint64_t seed, int strictness);
std::string everyCallback(std::uint64_t seed, int strictness);

// Gives every bare `load` line the plugin's path, so that the scenario loads
// the plugin under test wherever it is replayed.
std::string loadingPlugin(std::string_view scenario, const std::string& plugin);

}  // namespace host
