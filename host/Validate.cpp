#include "Validate.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>
extern char** environ;
#endif

#include "PluginNames.h"
#include "RandomScenario.h"
#include "RuleChecker.h"
#include "Library.h"

namespace host {

namespace {

constexpr const char* usage =
    "usage: korvane-host --validate [--seed N] [--check NAME] [--list] [PLUGIN]\n";

// The hidden option that makes the program a check's child:
// --validate-check NAME SEED BASE PLUGIN, writing BASE.scenario and BASE.trace.
constexpr std::string_view childOption = "--validate-check";

// The child's status when the plugin broke a rule (the trace's last line
// says which).
constexpr int brokenStatus = 3;

// The scenarios of the checks.

// A match on the local server: two teams, the player in team 0, a car.
constexpr const char* matchWorld =
    "ingame on\n"
    "server local seconds 300\n"
    "server local team 0 score 1 color 0.1 0.4 1 1\n"
    "server local team 1 score 2 color 1 0.5 0.2 1\n"
    "server local player 0\n"
    "car boost 0.5\n";

std::string eventLine(Choices& choices, bool starts) {
    std::vector<std::string_view> names;
    for (const MatchEvent& event : matchEvents) {
        if (event.starts == starts) names.push_back(event.name);
    }
    return "event " + quoted(names[choices.below(names.size())]) + "\n";
}

std::string settingLine(std::string_view text) {
    return "cvar " + quoted(settingName) + " " + quoted(text) + "\n";
}

std::string frames(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "frame\n";
    return text;
}

// A hundred loads and unloads in a row, the setting on or off, sometimes a
// start event and a frame between them, sometimes a load or unload twice.
std::string loadUnload(std::uint64_t seed) {
    Choices choices = Choices::seeded(seed, 4096);
    std::string text = matchWorld;
    for (int round = 0; round < 100; ++round) {
        text += settingLine(choices.below(2) != 0 ? "1" : "0");
        text += "load\n";
        if (choices.below(3) == 0) text += "load\n";
        if (choices.below(2) != 0) text += eventLine(choices, true) + "frame\n";
        text += "unload\n";
        if (choices.below(4) == 0) text += "unload\n";
    }
    return text;
}

// Twenty matches, each loaded with the setting on and started, then a
// hundred random commands (which may load and unload again themselves), then
// unloaded.
std::string randomMatches(std::uint64_t seed) {
    Choices choices = Choices::seeded(seed, 1 << 16);
    std::string text;
    for (int match = 0; match < 20; ++match) {
        text += matchWorld + settingLine("1") + "load\n";
        text += eventLine(choices, true);
        text += randomScenario(choices, 100) + "unload\n";
    }
    return text;
}

// Every pair of old and new setting texts, mostly in a match: only exactly
// "0" to on switches on, and anything else to off switches off.
std::string oddSettingTexts(std::uint64_t seed) {
    constexpr std::string_view texts[] = {"0",   "1",  "00",         "1.0", "true", " 1",
                                          "",    "2",  "-1",         "01",  "+1",   "1 ",
                                          "0x1", "-0", "2147483648", "abc"};
    Choices choices = Choices::seeded(seed, 4096);
    std::string text = std::string(matchWorld) + "load\n";
    for (std::string_view old : texts) {
        for (std::string_view now : texts) {
            text += choices.below(4) != 0 ? "ingame on\n" : "ingame off\n";
            text += settingLine(old);
            text += eventLine(choices, true);
            text += "frame\n" + settingLine(now) + "frame\n";
            if (choices.below(3) == 0) text += eventLine(choices, false);
        }
    }
    return text + "unload\n";
}

// Unloading between the frames of a running match, drawn or not; then frames
// and events with no plugin; then loading again.
std::string unloadMidFrames(std::uint64_t seed) {
    Choices choices = Choices::seeded(seed, 4096);
    std::string text = matchWorld;
    for (int round = 0; round < 60; ++round) {
        text += settingLine(choices.below(4) != 0 ? "1" : "0");
        text += "load\n";
        text += frames(choices.below(4));
        text += eventLine(choices, true);
        text += frames(choices.below(4));
        if (choices.below(3) == 0) text += settingLine(choices.below(2) != 0 ? "0" : "1");
        text += frames(1 + choices.below(3));
        text += "unload\n";
        text += frames(choices.below(3));
        if (choices.below(2) != 0) {
            text += eventLine(choices, true);
            text += eventLine(choices, false);
        }
        text += choices.below(3) == 0 ? "ingame off\nonline on\n" : "ingame on\nonline off\n";
    }
    return text;
}

struct Check {
    std::string_view name;
    std::string (*scenario)(std::uint64_t seed);
};

constexpr Check checks[] = {
    {"load-unload", loadUnload},
    {"random-matches", randomMatches},
    {"odd-setting-texts", oddSettingTexts},
    {"unload-mid-frames", unloadMidFrames},
};

const Check* findCheck(std::string_view name) {
    for (const Check& check : checks) {
        if (check.name == name) return &check;
    }
    return nullptr;
}

bool readSeed(std::string_view text, std::uint64_t& seed) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The child: runs one check and exits with its status.
int runCheck(const Check& check, std::uint64_t seed, const std::string& base,
             const std::string& pluginPath) {
    const std::string scenario = check.scenario(seed);
    std::ofstream(base + ".scenario", std::ios::binary) << scenario;
    // Written and flushed line by line: a crash leaves the trace complete up
    // to the crash.
    std::FILE* trace = std::fopen((base + ".trace").c_str(), "wb");
    if (!trace) return 2;
    std::string broken;
    {
        Host host;
        RuleChecker checker(host, pluginPath, [trace](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), trace);
            std::fputc('\n', trace);
            std::fflush(trace);
        });
        try {
            broken = checker.runAll(parseScenario(scenario, std::string(check.name) + ".scenario"));
        } catch (const ScenarioError& error) {
            broken = error.what();
        }
        if (!broken.empty()) host.world.trace.note("broken: " + broken);
    }
    std::fclose(trace);
    return broken.empty() ? 0 : brokenStatus;
}

// The parent.

struct Outcome {
    bool passed = false;
    std::string why;
};

Outcome outcomeOfStatus(long long status) {
    if (status == 0) return {true, {}};
    if (status == brokenStatus) return {false, "the plugin broke a rule"};
    return {false, "exited with status " + std::to_string(status)};
}

#if defined(_WIN32)

std::string executablePath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

unsigned long processId() { return GetCurrentProcessId(); }

// Quoted so that the C runtime splits the command line back into the same
// arguments.
std::string quoteArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

Outcome runChild(const std::vector<std::string>& arguments) {
    std::string commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += quoteArgument(argument);
    }
    // A crash must end the child, not wait on an error dialog; the child
    // inherits this mode.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(arguments[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process)) {
        return {false, "cannot start the check: error " + std::to_string(GetLastError())};
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (status >= 0xC0000000u) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        return {false, std::string("crashed with exception ") + code};
    }
    return outcomeOfStatus(status);
}

#else

std::string executablePath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "korvane-host";
}

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

Outcome runChild(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) return {false, std::string("cannot start the check: ") + std::strerror(error)};
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {false, std::string("lost the check: ") + std::strerror(errno)};
    }
    if (WIFSIGNALED(status)) {
        return {false, "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                           strsignal(WTERMSIG(status)) + ")"};
    }
    return outcomeOfStatus(WEXITSTATUS(status));
}

#endif

std::deque<std::string> lastLines(const std::string& path, std::size_t count) {
    std::deque<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(std::move(line));
        if (lines.size() > count) lines.pop_front();
    }
    return lines;
}

int fail(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    return 2;
}

}  // namespace

bool wantsValidation(int argc, char** argv) {
    if (argc > 1 && argv[1] == childOption) return true;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--validate") return true;
    }
    return false;
}

int validate(int argc, char** argv) {
    if (argv[1] == childOption) {
        std::uint64_t seed = 0;
        const Check* check = argc == 6 ? findCheck(argv[2]) : nullptr;
        if (!check || !readSeed(argv[3], seed)) return fail(usage);
        return runCheck(*check, seed, argv[4], argv[5]);
    }

    std::uint64_t seed = std::random_device{}();
    std::string onlyCheck;
    std::string pluginPath;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--validate") continue;
        if (argument == "--list") {
            list = true;
        } else if (argument == "--seed" && i + 1 < argc) {
            if (!readSeed(argv[++i], seed))
                return fail("bad seed " + std::string(argv[i]) + "\n" + usage);
        } else if (argument == "--check" && i + 1 < argc) {
            onlyCheck = argv[++i];
            if (!findCheck(onlyCheck))
                return fail("unknown check " + onlyCheck + "; --list names them\n");
        } else if (argument.starts_with("-") || !pluginPath.empty()) {
            return fail(usage);
        } else {
            pluginPath = argument;
        }
    }
    if (list) {
        for (const Check& check : checks) std::printf("%s\n", std::string(check.name).c_str());
        return 0;
    }
    if (pluginPath.empty()) pluginPath = defaultPluginPath();

    int passed = 0;
    int failed = 0;
    for (const Check& check : checks) {
        if (!onlyCheck.empty() && check.name != onlyCheck) continue;
        const std::string name(check.name);
        const std::string base = (std::filesystem::temp_directory_path() /
                                  ("korvane-validate-" + std::to_string(processId()) + "-" + name))
                                     .string();
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = runChild({executablePath(), std::string(childOption), name,
                                          std::to_string(seed), base, pluginPath});
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("%s %s seed %llu %.2fs\n", outcome.passed ? "PASS" : "FAIL", name.c_str(),
                    static_cast<unsigned long long>(seed), took.count());
        if (outcome.passed) {
            ++passed;
            std::error_code ignored;
            std::filesystem::remove(base + ".trace", ignored);
            std::filesystem::remove(base + ".scenario", ignored);
        } else {
            ++failed;
            std::printf("  %s; the last lines of %s.trace:\n", outcome.why.c_str(), base.c_str());
            for (const std::string& line : lastLines(base + ".trace", 20)) {
                std::printf("    %s\n", line.c_str());
            }
            std::printf("  replay: korvane-host --trace - %s.scenario\n", base.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("validate: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace host
