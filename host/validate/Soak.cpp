#include "Soak.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "CheckScenarios.h"
#include "Host.h"
#include "ProcessMemory.h"
#include "ReadNumber.h"

namespace host {

SoakSample sampleOf(const sim::World& world) {
    SoakSample sample;
    sample.memory = memoryInUse();
    sample.hooks = world.hooks.size();
    sample.drawables = world.drawables.size();
    for (const auto& [name, cvar] : world.cvars) {
        sample.callbacks += cvar.changeCallbacks.size();
        sample.bindings += cvar.boundFlags.size();
    }
    sample.variables = world.cvars.size();
    return sample;
}

namespace {

std::string kibibytes(std::size_t bytes) { return std::to_string((bytes + 512) / 1024) + " KiB"; }

struct Measure {
    std::string_view name;
    std::string_view shortName;  // in a chart's legend
    std::size_t SoakSample::*field;
    bool isMemory;
};

constexpr Measure measures[] = {
    {"the heap in use", "heap in use", &SoakSample::memory, true},
    {"the number of event hooks", "event hooks", &SoakSample::hooks, false},
    {"the number of drawables", "drawables", &SoakSample::drawables, false},
    {"the number of value-changed callbacks", "value-changed callbacks", &SoakSample::callbacks,
     false},
    {"the number of console-variable bindings", "bindings", &SoakSample::bindings, false},
    {"the number of console variables", "console variables", &SoakSample::variables, false},
};

std::string measured(const Measure& measure, std::size_t value) {
    return measure.isMemory ? kibibytes(value) : std::to_string(value);
}

// The rounds the rule compares, counted from 1: the second tenth (the first
// warms up) and the last; none when there are too few to tell a trend.
std::optional<std::array<Chart::Stretch, 2>> comparedRounds(std::size_t count,
                                                            std::string_view rounds) {
    const std::size_t tenth = count / 10;
    if (tenth == 0) return std::nullopt;
    const auto stretch = [&](std::size_t first, std::size_t last) {
        return Chart::Stretch{
            first, last,
            std::string(rounds) + " " + std::to_string(first) + " to " + std::to_string(last)};
    };
    return std::array{stretch(tenth + 1, 2 * tenth), stretch(count - tenth + 1, count)};
}

// The least and the most of a measure in those rounds.
std::pair<std::size_t, std::size_t> extremes(const std::vector<SoakSample>& samples,
                                             const Chart::Stretch& stretch,
                                             std::size_t SoakSample::*field) {
    const auto [least, most] = std::minmax_element(
        samples.begin() + static_cast<std::ptrdiff_t>(stretch.first - 1),
        samples.begin() + static_cast<std::ptrdiff_t>(stretch.last),
        [field](const SoakSample& a, const SoakSample& b) { return a.*field < b.*field; });
    return {(*least).*field, (*most).*field};
}

}  // namespace

std::string describeGrowth(const std::vector<SoakSample>& samples, std::string_view rounds) {
    const auto compared = comparedRounds(samples.size(), rounds);
    if (!compared) return {};
    const auto& [early, late] = *compared;
    for (const Measure& measure : measures) {
        const std::size_t most = extremes(samples, early, measure.field).second;
        const std::size_t least = extremes(samples, late, measure.field).first;
        const std::size_t bound = measure.isMemory ? memoryGrowthBound : 0;
        if (least <= most + bound) continue;
        return std::string(measure.name) + " grows with the " + std::string(rounds) + ": " +
               measured(measure, most) + " at most in " + early.name + ", " +
               measured(measure, least) + " at least in " + late.name +
               (measure.isMemory ? " (more than " + kibibytes(bound) + " apart)" : "");
    }
    return {};
}

std::string measurementsOf(const std::vector<SoakSample>& matches,
                           const std::vector<SoakSample>& cycles) {
    std::string text;
    for (const auto& [kind, samples] : {std::pair{'m', &matches}, std::pair{'c', &cycles}}) {
        for (const SoakSample& sample : *samples) {
            text += kind;
            for (const Measure& measure : measures) {
                text += ' ' + std::to_string(sample.*measure.field);
            }
            text += '\n';
        }
    }
    return text;
}

namespace {

// The two charts of one kind of round: the heap, and the live objects.
void addCharts(std::vector<Chart>& charts, const std::vector<SoakSample>& samples,
               const std::string& round, const std::string& rounds) {
    Chart heap;
    heap.title = "the heap in use after each " + round + ", as the soak measured it";
    heap.rounds = round;
    heap.unit = "KiB";
    Chart objects;
    objects.title = "the host's live objects after each " + round + ", as the soak measured them";
    objects.rounds = round;
    for (const Measure& measure : measures) {
        Chart::Line line{std::string(measure.shortName), {}};
        for (const SoakSample& sample : samples) {
            const double value = static_cast<double>(sample.*measure.field);
            line.values.push_back(measure.isMemory ? value / 1024 : value);
        }
        (measure.isMemory ? heap : objects).lines.push_back(std::move(line));
    }
    if (const auto compared = comparedRounds(samples.size(), rounds)) {
        const Chart::Stretch& early = (*compared)[0];
        heap.stretches = objects.stretches = {compared->begin(), compared->end()};
        const std::size_t most = extremes(samples, early, &SoakSample::memory).second;
        heap.limit = static_cast<double>(most + memoryGrowthBound) / 1024;
        heap.limitName =
            "the limit, the most in " + early.name + " and " + kibibytes(memoryGrowthBound);
    }
    charts.push_back(std::move(heap));
    charts.push_back(std::move(objects));
}

}  // namespace

std::vector<Chart> soakCharts(std::string_view measurements) {
    std::vector<SoakSample> matches;
    std::vector<SoakSample> cycles;
    while (!measurements.empty()) {
        const std::size_t end = std::min(measurements.find('\n'), measurements.size());
        std::string_view line = measurements.substr(0, end);
        measurements.remove_prefix(std::min(end + 1, measurements.size()));
        if (line.empty() || (line[0] != 'm' && line[0] != 'c')) continue;
        SoakSample sample;
        std::string_view rest = line.substr(1);
        for (const Measure& measure : measures) {
            rest.remove_prefix(std::min<std::size_t>(1, rest.size()));
            const std::size_t space = std::min(rest.find(' '), rest.size());
            readNumber(rest.substr(0, space), sample.*measure.field);
            rest.remove_prefix(space);
        }
        (line[0] == 'm' ? matches : cycles).push_back(sample);
    }
    std::vector<Chart> charts;
    if (!matches.empty()) addCharts(charts, matches, "match", "matches");
    if (!cycles.empty()) addCharts(charts, cycles, "load/unload cycle", "cycles");
    return charts;
}

// ---------------------------------------------------------------------------
// The rounds
// ---------------------------------------------------------------------------

namespace {

constexpr int framesPerCycle = 10;

// A round of the soak: scenario lines, each played `times` times in a row.
// A run of frames is one step, parsed once: a thousand parsed frame commands
// a match would cost more than drawing them.
struct Step {
    std::string line;
    int times = 1;
};
using Round = std::vector<Step>;

void add(Round& round, std::string_view lines) {
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        round.push_back({std::string(lines.substr(0, end))});
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
}

std::string textOf(const Round& round) {
    std::string text;
    for (const Step& step : round) {
        for (int i = 0; i < step.times; ++i) text += step.line + "\n";
    }
    return text;
}

// The game at the start of a match, all of it set, so that the match replays
// on its own after a load: the canvas, a local or online game with two teams
// at 0 and the player in one of them, a full clock and a car; the setting
// on; a start event.
void addMatchStart(Round& round, Choices& choices, bool online) {
    constexpr std::string_view canvases[] = {"1920 1080", "1280 720", "2560 1440", "3840 2160"};
    const std::string server = online ? "server online" : "server local";
    std::string text = "canvas " + std::string(choices.pick(canvases)) + "\n";
    text += online ? "ingame off\nonline on\n" : "online off\ningame on\n";
    text += server + " seconds 300\n";
    text += server + " team 0 score 0 color 0.1 0.4 1 1\n";
    text += server + " team 1 score 0 color 1 0.5 0.2 1\n";
    text += server + " player " + std::to_string(choices.below(2)) + "\n";
    text += "car boost 0.33\n";
    text += settingLine("1");
    add(round, text + eventLine(choices, true));
}

// A match: runs of frames with one change of the game between them (a goal,
// the clock, boost, the canvas, the setting switched, a player joining),
// then a stop event.
void addMatch(Round& round, Choices& choices) {
    const bool online = choices.below(4) == 0;
    const std::string server = online ? "server online" : "server local";
    addMatchStart(round, choices, online);
    int scores[2] = {0, 0};
    int seconds = 300;
    bool on = true;
    for (int left = framesPerMatch; left > 0;) {
        const int run = std::min(left, 1 + static_cast<int>(choices.below(150)));
        round.push_back({"frame", run});
        left -= run;
        switch (choices.below(6)) {
        case 0: {
            const std::size_t team = choices.below(2);
            add(round, server + " team " + std::to_string(team) + " score " +
                           std::to_string(++scores[team]));
            break;
        }
        case 1:
            seconds = std::max(0, seconds - 1 - static_cast<int>(choices.below(20)));
            add(round, server + " seconds " + std::to_string(seconds));
            break;
        case 2: add(round, "car boost 0." + std::to_string(choices.below(100))); break;
        case 3: add(round, choices.below(2) != 0 ? "canvas 1920 1080" : "canvas 1366 768"); break;
        case 4:
            on = !on;
            add(round, settingLine(on ? "1" : "0"));
            break;
        default: add(round, eventLine(choices, true)); break;
        }
    }
    add(round, eventLine(choices, false));
}

// A load, a short match, sometimes the setting off, an unload.
void addCycle(Round& round, Choices& choices, const std::string& loadLine) {
    add(round, loadLine);
    addMatchStart(round, choices, choices.below(4) == 0);
    round.push_back({"frame", framesPerCycle});
    if (choices.below(2) != 0) add(round, settingLine("0"));
    add(round, eventLine(choices, false) + "unload");
}

// Writes the round's scenario and plays it from its step `first` on. Frames
// run untraced: tracing the calls of one frame costs far more than drawing
// it (about 140 lines to format and write), so a run of frames leaves its
// first marker and a note.
void playRound(Host& host, const Round& round, std::size_t first, CheckOutput& output,
               const sim::Trace::Sink& traced) {
    output.startScenario(textOf(round));
    sim::Trace& trace = host.world.trace;
    int lineNumber = 1;
    for (std::size_t i = 0; i < round.size(); lineNumber += round[i++].times) {
        if (i < first) continue;
        Command command = parseScenario(round[i].line, output.scenarioName()).at(0);
        command.line = lineNumber;
        trace.marker(command.line, command.text);
        if (round[i].times > 1) {
            trace.note("the frames up to line " + std::to_string(lineNumber + round[i].times - 1) +
                       " are not traced");
            trace.setSink({});
        }
        for (int time = 0; time < round[i].times; ++time) host.execute(command);
        trace.setSink(traced);
        output.throwIfFailed();
    }
}

}  // namespace

namespace {

// The soak as it plays: a host of its own, its trace going to the check's
// output, the choices, and the samples after each round.
class Soak {
public:
    Soak(std::uint64_t seed, int strictness, const std::string& plugin, CheckOutput& output)
        : matches_(soakMatches * strictness),
          cycles_(soakCycles * strictness),
          choices_(Choices::seeded(seed, 64 * static_cast<std::size_t>(matches_ + cycles_))),
          loadLine_("load " + jsonQuoted(plugin)),
          output_(output),
          traced_([&output](std::string_view line) { output.traceLine(line); }) {
        host_.world.trace.setSink(traced_);
        afterMatches_.reserve(static_cast<std::size_t>(matches_));
        afterCycles_.reserve(static_cast<std::size_t>(cycles_));
    }
    ~Soak() { host_.world.trace.setSink({}); }

    sim::Trace& trace() { return host_.world.trace; }
    // The round being played, for a failure of the host: "match 12: ".
    const std::string& where() const { return where_; }

    // The plugin stays loaded through the matches, as in a day's play; each
    // match's scenario loads it first, for a replay. Each sample is taken
    // once its round is gone. Returns how memory or a count grew, or "".
    std::string playMatches() {
        {
            Round setUp;
            add(setUp, settingLine("1") + loadLine_);
            playRound(host_, setUp, 0, output_, traced_);
        }
        start_ = sampleOf(host_.world);
        for (int number = 1; number <= matches_; ++number) {
            where_ = "match " + std::to_string(number) + ": ";
            {
                Round round = {{loadLine_}};
                addMatch(round, choices_);
                playRound(host_, round, 1, output_, traced_);
            }
            afterMatches_.push_back(sampleOf(host_.world));
        }
        return describeGrowth(afterMatches_, "matches");
    }

    // Then a load, a short match and an unload, again and again.
    std::string playCycles() {
        playRound(host_, {{"unload"}}, 0, output_, traced_);
        for (int number = 1; number <= cycles_; ++number) {
            where_ = "load/unload cycle " + std::to_string(number) + ": ";
            {
                Round round;
                addCycle(round, choices_, loadLine_);
                playRound(host_, round, 0, output_, traced_);
            }
            afterCycles_.push_back(sampleOf(host_.world));
        }
        return describeGrowth(afterCycles_, "load/unload cycles");
    }

    std::string measurements() const { return measurementsOf(afterMatches_, afterCycles_); }

    std::string figures() const {
        std::string text =
            std::to_string(matches_ * framesPerMatch) + " frames in " + std::to_string(matches_) +
            " matches, " + std::to_string(afterCycles_.size()) +
            " load/unload cycles; the heap in use: " + kibibytes(start_.memory) +
            " at the start, " + kibibytes(afterMatches_.back().memory) + " after the matches";
        if (afterCycles_.empty()) return text;
        return text + ", " + kibibytes(afterCycles_.back().memory) + " after the cycles";
    }

private:
    const int matches_;
    const int cycles_;
    Choices choices_;
    const std::string loadLine_;
    CheckOutput& output_;
    const sim::Trace::Sink traced_;
    Host host_;
    std::string where_;
    SoakSample start_;
    std::vector<SoakSample> afterMatches_;
    std::vector<SoakSample> afterCycles_;
};

}  // namespace

CheckResult soak(std::uint64_t seed, int strictness, const std::string& plugin,
                 CheckOutput& output) {
    Soak soak(seed, strictness, plugin, output);
    std::string broken;
    std::string figures;
    try {
        broken = soak.playMatches();
        if (broken.empty()) broken = soak.playCycles();
        figures = soak.figures();
        soak.trace().note("result: " + figures);
    } catch (const HostError& error) {
        broken = soak.where() + error.what();
    }
    if (!broken.empty()) soak.trace().note("broken: " + broken);
    output.throwIfFailed();
    return played(broken, figures, broken.empty() ? std::string() : soak.measurements());
}

}  // namespace host
