#pragma once

// The small plugins the tests load to see how the host copes with a plugin
// that misbehaves. Each one defines newTestPlugin(); TestPlugin.cpp, built
// into each of them, exports what the host looks for: the descriptor record,
// getPlugin and deleteMe.

#include <memory>

#include "pluginsdk/plugin.h"

// Made in the plugin's own source file, so that the shared pointer's control
// block destroys the plugin as its own class.
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin();
