#pragma once

// The validator's results as JUnit XML, the form CI systems read and show.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CheckResult.h"

namespace host {

// One test case per check, in one test suite; the run's seed, strictness and
// plugin as its properties, each case's seed as its own. A failure or
// timeout carries its headline as message and its report as text, a pass
// both as its output; a check that was not chosen or not run is skipped.
// An error (the plugin's library cannot be loaded) is a case of its own,
// "plugin-library". Text that is not valid UTF-8, or that XML cannot hold,
// is written as \xNN or \uNNNN.
std::string junitXml(const std::vector<CheckResult>& results, std::uint64_t seed, int strictness,
                     std::string_view plugin, std::string_view error = {});

// Text as XML character data: markup as entities, tabs and line breaks as
// they are, other control characters, U+FFFE, U+FFFF and the bidirectional
// and invisible format characters as \uNNNN, bytes that are not UTF-8 as
// \xNN.
void appendXml(std::string& out, std::string_view text);

}  // namespace host
