#pragma once

// The host's SDK as the plugin sees it. No other file of the plugin names an
// SDK header, so a build against another SDK edits this file alone. The
// plugin uses from it: the plugin base class, the descriptor record and its
// two numbers in BakkesMod::Plugin, PLUGIN_EXPORT, the wrapper classes and
// the value types Vector2, Vector2F and LinearColor.
#include "pluginsdk/plugin.h"
