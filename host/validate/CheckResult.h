#pragma once

// How a check went: what the validator prints of it, and what its JUnit
// case says.

#include <string>

namespace host {

struct CheckResult {
    // NotRun: the plugin's library could not be loaded.
    enum class Verdict { Passed, Failed, TimedOut, NotChosen, NotRun };
    std::string name;
    Verdict verdict = Verdict::NotChosen;
    double seconds = 0;
    std::string headline;        // "PASS load-unload seed 1 0.08 s"
    std::string report;          // what follows the headline: why, the last lines, the replay
    std::string why{};           // a failure's: the broken rule, how the child ended
    std::string figures{};       // what a pass measured
    std::string measurements{};  // what the check measured round by round, for a chart
    bool couldNotRun = false;    // the validator's fault, not the plugin's
};

}  // namespace host
