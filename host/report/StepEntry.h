#pragma once

// One step as the page tells it: its command, what it changed, read from
// the host calls it made, its picture, and the calls themselves folded
// away.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Pictures.h"
#include "Scenario.h"
#include "Shown.h"

namespace host {

struct StepEntry {
    // One kind of change, with the trace's own texts of each instance
    // ("hooks installed", "\"A\"").
    struct Change {
        std::string_view kind;
        std::string details;  // markup
        int count = 0;
    };

    std::int64_t line = 0;
    std::string command;  // as written
    Op op = Op::Unload;
    std::string frameName;
    std::vector<Change> changes;
    std::string calls;  // markup: the trace's lines
    int callCount = 0;
    int boxes = 0;
    int texts = 0;
    bool drew = false;    // a frame whose drawing came
    Look look;            // of a frame that drew
    ShownValues shown;    // what its HUD showed
    Shown drawn;          // what it drew, box by box
    std::string picture;  // markup

    // Files a line of the trace under the step; the step's own marker
    // line shows as its command.
    void read(std::string_view traceLine);
    // VERDICT: "held", "failed", "broke" (a rule), "stopped" or empty;
    // MESSAGE: what failed.
    std::string markup(std::string_view verdict, std::string_view message) const;
    // Below the command: the changes, the picture, the calls.
    std::string body() const;
};

}  // namespace host
