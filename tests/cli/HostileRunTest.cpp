// korvane-host as a user runs it, on someone else's files: each case makes a
// folder, runs the program through the shell (so that it can close standard
// streams or limit memory), and checks the exit status, the message and the
// files left behind. Whatever happens, no temporary file may stay behind, no
// process the run started may outlive it, and the host's standard output is
// read to its end (a helper that held it would hold up the case).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestTexts.h"

namespace {

namespace fs = std::filesystem;

// @HOST@ stands for korvane-host, @NAME@ for the misbehaving plugin
// libNAME-plugin.so built beside it.
std::string withPaths(std::string text) {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        const std::size_t end = text.find('@', at + 1);
        if (end == std::string::npos) break;
        const std::string name = text.substr(at + 1, end - at - 1);
        const std::string path = name == "HOST"
                                     ? std::string(KORVANE_HOST_PATH)
                                     : std::string(FIXTURES_FOLDER) + "/lib" + name + "-plugin.so";
        text.replace(at, end - at + 1, path);
        at += path.size();
    }
    return text;
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
    return true;
#  endif
#endif
    return false;
}

// A run whose plugin crashes: under the address sanitizer the crash stays a
// crash, not the sanitizer's report of it.
const char* crashes(const char* run) {
    static std::deque<std::string> runs;  // whose texts never move
    return runs.emplace_back("ASAN_OPTIONS=$ASAN_OPTIONS:handle_segv=0 " + std::string(run))
        .c_str();
}

// A scenario of FIRST, then LINE COUNT times.
const char* repeated(const char* first, const char* line, int count) {
    static std::deque<std::string> scenarios;  // whose texts never move
    std::string& text = scenarios.emplace_back(first);
    for (int i = 0; i < count; ++i) text += line;
    return text.c_str();
}

// The processes whose current folder lies in FOLDER, as "PID COMMAND".
std::vector<std::string> processesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (error || !cwd.string().starts_with(folder.string())) continue;
        std::string command = readFile(entry.path() / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        found.push_back(pid + " " + command);
    }
    return found;
}

struct Case {
    const char* name;
    const char* setUp;                   // shell commands run in the folder before the host
    const char* scenario;                // written to s.txt first
    const char* run;                     // the shell command; @HOST@ is korvane-host
    int status;                          // the exit status; 128 + N: killed by signal N
    const char* message;                 // found in standard error (or empty)
    std::vector<std::string> present;    // files the run must leave
    std::vector<std::string> absent;     // files it must not write
    std::vector<std::string> unchanged;  // files it must not touch
    const char* traceEnd = "";           // how t.txt must end
    const char* trace = "";              // or all that t.txt must hold
    const char* pluginsFile = "";        // a file of the plugin's "frame" lines and nothing else
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// One run of the host in a folder of its own.
class HostRun {
public:
    HostRun() {
        std::string pattern = (fs::temp_directory_path() / "korvane-hostile-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a folder";
        folder = pattern;
    }
    ~HostRun() { fs::remove_all(folder); }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    Outcome run(const Case& c) {
        std::ofstream(folder / "s.txt", std::ios::binary) << withPaths(c.scenario);
        const std::string cd = "cd '" + folder.string() + "' && ";
        EXPECT_EQ(std::system((cd + (*c.setUp ? c.setUp : "true")).c_str()), 0) << c.setUp;
        for (const std::string& name : c.unchanged) before[name] = readFile(folder / name);
        // The host's own streams go to files beside the folder, not in it;
        // its standard output through a pipe, read to its end.
        const std::string command = "set -o pipefail; " + cd + "{ " + withPaths(c.run) + "; } 2>'" +
                                    folder.string() + ".err' | cat >'" + folder.string() + ".out'";
        // A host that hangs fails its case (124) rather than the whole run.
        const int raw = std::system(
            ("timeout -k 5 120 bash -c \"" + escapeForDoubleQuotes(command) + "\"").c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        outcome.out = readFile(folder.string() + ".out");
        outcome.err = readFile(folder.string() + ".err");
        fs::remove(folder.string() + ".out");
        fs::remove(folder.string() + ".err");
        return outcome;
    }

    static std::string escapeForDoubleQuotes(std::string text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
            out += c;
        }
        return out;
    }

    void check(const Case& c, const Outcome& outcome) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_THAT(outcome.err, ::testing::HasSubstr(c.message));
        for (const std::string& name : c.present) {
            EXPECT_TRUE(fs::exists(folder / name)) << name << " is missing";
        }
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name << " was written";
        }
        for (const std::string& name : c.unchanged) {
            EXPECT_EQ(readFile(folder / name), before[name]) << name << " was changed";
        }
        if (*c.traceEnd) {
            EXPECT_THAT(readFile(folder / "t.txt"), ::testing::EndsWith(c.traceEnd));
        }
        if (*c.trace) {
            EXPECT_EQ(readFile(folder / "t.txt"), withPaths(c.trace));
        }
        if (*c.pluginsFile) {
            const std::string written = readFile(folder / c.pluginsFile);
            std::string plugins;
            while (plugins.size() < written.size()) plugins += "frame\n";
            EXPECT_TRUE(fs::exists(folder / c.pluginsFile)) << c.pluginsFile << " is missing";
            EXPECT_TRUE(written == plugins)
                << c.pluginsFile << " holds what the plugin did not write";
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".korvane-"))
                << "a temporary file stayed behind: " << entry.path();
        }
        for (const std::string& process : processesIn(folder)) {
            ADD_FAILURE() << "a process outlived the run: " << process;
        }
    }

    std::string read(const std::string& name) const { return readFile(folder / name); }

private:
    fs::path folder;
    std::map<std::string, std::string> before;
};

// The end of the trace of the plugin unloaded outside a match.
constexpr const char* unloaded =
    "CVarManagerWrapper::log \"mmmm yes despacito\"\n"
    "CVarManagerWrapper::getCvar \"cl_rendering_scaleform_disabled\"\n"
    "CVarWrapper::getIntValue \"cl_rendering_scaleform_disabled\" -> 0\n";

// clang-format off
const Case cases[] = {
    {"a frame name that leaves the frames folder is refused before anything runs",
     "mkdir frames", "canvas 10 10\nframe ../x.png\n", "@HOST@ --trace t.txt --frames frames s.txt",
     2, "s.txt:2: cannot use \"../x.png\": a '..' in the frame name", {}, {"x.png", "t.txt"}, {}},
    {"a symbolic link where a frame goes is not followed",
     "mkdir frames && echo keep >victim.png && ln -s ../victim.png frames/x.png",
     "canvas 10 10\nframe x.png\n", "@HOST@ --frames frames s.txt",
     2, "s.txt:2: cannot write frames/x.png: it is a symbolic link", {}, {}, {"victim.png"}},
    {"a symbolic link to a folder below the frames folder is not followed",
     "mkdir frames elsewhere && ln -s ../elsewhere frames/sub",
     "canvas 10 10\nframe sub/x.png\n", "@HOST@ --frames frames s.txt",
     2, "s.txt:2: cannot write frames/sub/x.png: the folder sub is a symbolic link", {},
     {"elsewhere/x.png"}, {}},
    {"a frame never overwrites the scenario, even through a hard link",
     "ln s.txt copy.png", "canvas 10 10\nframe copy.png\n", "@HOST@ s.txt",
     2, "s.txt:2: cannot write copy.png: it is the scenario", {}, {}, {"s.txt"}},
    {"a frame never overwrites the trace",
     "", "canvas 10 10\nframe t.txt\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:2: cannot write t.txt: it is the trace", {"t.txt"}, {}, {}, "# 2: frame t.txt\n"},
    {"the trace never overwrites the scenario",
     "", "canvas 10 10\n", "@HOST@ --trace s.txt s.txt",
     2, "cannot write s.txt: it is the scenario", {}, {}, {"s.txt"}},
    {"frames in a folder that cannot be made",
     "echo x >file", "canvas 10 10\nframe x.png\n", "@HOST@ --frames file s.txt",
     2, "s.txt:2: cannot write file/x.png: Not a directory", {}, {}, {"file"}},
    {"a trace that cannot be written completely",
     "", "canvas 10 10\n", "@HOST@ --trace /dev/full s.txt",
     2, "cannot write /dev/full: No space left on device", {}, {}, {}},
    {"a trace to a closed standard output",
     "", "canvas 10 10\n", "@HOST@ --trace - s.txt >&-",
     2, "cannot write standard output: Bad file descriptor", {}, {}, {}},
    {"closed standard streams are no place for the host's files",
     "", "load @chatty@\nexpect hooks 1\n", "@HOST@ --trace t.txt s.txt >&- 2>&-",
     1, "", {"t.txt"}, {}, {}, "",
     "# 1: load @chatty@\n"
     "## descriptor: api 95, source \"TestPlugin.cpp\", class \"TestPlugin\", name \"TestPlugin\", "
     "version \"1.0\", type 191\n"
     "# 2: expect hooks 1\n"
     "## end of scenario: the host shuts down and unloads the plugin\n"},
    {"a folder given as the scenario",
     "", "", "@HOST@ .", 2, "cannot read .: Is a directory", {}, {}, {}},
    {"an endless scenario is read up to its limit",
     "", "", "@HOST@ /dev/zero", 2, "cannot read /dev/zero: a scenario holds at most 16 MiB",
     {}, {}, {}},
    {"a known option without its value",
     "", "", "@HOST@ s.txt --trace", 2, "--trace needs a file name", {}, {}, {}},
    {"the frames option without its value",
     "", "", "@HOST@ s.txt --frames", 2, "--frames needs a folder name", {}, {}, {}},
    {"help that cannot be written",
     "", "", "@HOST@ --help >/dev/full", 2, "cannot write standard output: No space left on device",
     {}, {}, {}},
    {"a library whose getPlugin gives nothing",
     "", "load @null-factory@\n", "@HOST@ s.txt",
     2, "getPlugin gave no plugin object", {}, {}, {}},
    {"a bare library name is not looked up on the system's search path",
     "", "load libc.so.6\n", "@HOST@ s.txt",
     2, "s.txt:1: cannot load libc.so.6: cannot open shared object file", {}, {}, {}},

    // Plugins that end the run their own way: never a success, never the
    // host's own signal, the trace complete up to the end.
    {"a plugin that crashes mid-frame",
     "", "load @crashing@\nframe\nexpect hooks 0\n", crashes("@HOST@ --trace t.txt s.txt"),
     2, "s.txt:2: the plugin crashed: signal 11 (Segmentation fault)\n", {"t.txt"}, {}, {},
     "# 2: frame\nCanvasWrapper::GetSize -> 1920 1080\nCanvasWrapper::SetPosition 1 2\n"},
    {"a plugin that ends the process with exit(0) in a frame",
     "", "load @exiting-in-frame@\nframe\nexpect hooks 1\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:2: the plugin ended the process with status 0\n", {"t.txt"}, {}, {},
     "# 2: frame\nCanvasWrapper::GetSize -> 1920 1080\n"},
    {"a plugin that ends the process with _exit(0) as it loads",
     "", "load @exiting-in-load@\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:1: the plugin ended the process with status 0\n", {"t.txt"}, {}, {},
     "CVarManagerWrapper::log \"leaving\"\n"},
    {"a plugin whose drawable throws",
     "", "load @throwing-in-frame@\nframe\nexpect hooks 1\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:2: the plugin threw std::runtime_error: \"no \\u202ecanvas\"\n", {"t.txt"}, {},
     {}, "# 2: frame\nCanvasWrapper::GetSize -> 1920 1080\n"},
    // Plugins that misbehave as processes: a thread of their own, a fork, a
    // helper, code at exit, a signal, descriptors, limits, memory.
    {"a plugin's thread calls the host while its onLoad waits for it",
     "", "load @thread-calling-and-waiting@\nframe\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:1: the plugin called CVarManagerWrapper::log from another thread\n", {"t.txt"}, {},
     {}, "type 191\nCVarManagerWrapper::log \"starting a thread\"\n"},
    {"a plugin's thread calls the host in a loop, run in this process",
     "", repeated("load @thread-calling-in-a-loop@\n", "frame\n", 20000),
     "@HOST@ --in-process --trace t.txt s.txt",
     2, ": the plugin called CVarManagerWrapper::log from another thread\n", {"t.txt"}, {}, {}},
    {"a plugin that makes its process a daemon",
     "", "load @daemon@\nframe\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:1: the plugin ended the process with status 0\n", {"t.txt"}, {}, {}, "type 191\n"},
    // Its helper's standard output is the child's, never the caller's, which
    // is written down first (before it goes to caller-output).
    {"a plugin's helper that would hold standard output",
     "", "load @helper-starting@\n",
     "readlink /proc/self/fd/3 3>&1 >caller-output && @HOST@ s.txt && "
     "! cmp -s caller-output helper-output",
     0, "", {"helper-output"}, {}, {}},
    {"a plugin's helper that would hold standard output, run in this process",
     "", "load @helper-starting@\n", "@HOST@ --in-process --trace - s.txt", 0, "", {}, {}, {}},
    {"the plugin pinned in its process, a static destructor of which aborts",
     "", "load @crashing-at-exit@\nframe\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt: the plugin crashed at exit: signal 6 (Aborted)\n", {"t.txt"}, {}, {},
     unloaded},
    {"the plugin pinned in its process, a static destructor of which aborts, run in this process",
     "", "load @crashing-at-exit@\nframe\n", "@HOST@ --in-process --trace t.txt s.txt",
     2, "s.txt: the plugin crashed at exit: signal 6 (Aborted)\n", {"t.txt"}, {}, {},
     unloaded},
    {"a plugin that sends SIGTERM to its process group in a frame",
     "", "load @signalling@\nframe\nframe\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:2: the plugin ended the process with signal 15 (Terminated)\n", {"t.txt"}, {}, {},
     "CanvasWrapper::GetSize -> 1920 1080\n"},
    {"a plugin that sends SIGTERM to its process group, run in this process",
     "", "load @signalling@\nframe\nframe\n", "setsid -w @HOST@ --in-process --trace t.txt s.txt",
     2, "s.txt:2: the plugin sent korvane-host signal 15 (Terminated)\n", {"t.txt"}, {}, {},
     "CanvasWrapper::GetSize -> 1920 1080\n"},
    {"a plugin that sends SIGTERM to korvane-host, which started it, in a frame",
     "", "load @signalling-to-its-parent@\nframe\nframe\n", "@HOST@ --trace t.txt s.txt",
     2, "s.txt:2: the plugin sent korvane-host signal 15 (Terminated)\n", {"t.txt"}, {}, {},
     "CanvasWrapper::GetSize -> 1920 1080\n"},
    {"a plugin that closes every descriptor and opens a file of its own",
     "", repeated("load @descriptor-closing@\n", "frame\n", 60000), "@HOST@ --trace t.txt s.txt",
     0, "", {"t.txt"}, {}, {}, "", "", "plugin.log"},
    {"a plugin that closes every descriptor and opens a file of its own, run in this process",
     "", repeated("load @descriptor-closing@\n", "frame\n", 60000),
     "@HOST@ --in-process --trace t.txt s.txt",
     2, "cannot write t.txt: the plugin closed its descriptor\n", {}, {}, {}, "", "", "plugin.log"},
    {"a plugin that closes every descriptor and opens a file of its own, with a report",
     "", repeated("load @descriptor-closing@\n", "frame\n", 100),
     "@HOST@ --in-process --report r s.txt",
     2, "s.txt:1: cannot write r/index.html: the plugin closed its descriptor\n", {}, {}, {}, "", "",
     "plugin.log"},
    // Its message goes through a pipe: a limit the plugin set holds for a
    // file as standard error too.
    {"a plugin that limits the size of files, run in this process",
     "", "load @file-size-limiting@\nframe\n",
     "@HOST@ --in-process --trace t.txt s.txt 2>&1 | cat >&2",
     2, "cannot write t.txt: File too large\n", {}, {}, {}},
    {"a plugin that writes over the memory it shares with the host",
     "", repeated("load @scribbling@\n", "frame\n", 1000), "@HOST@ --trace t.txt s.txt",
     2, ": the plugin's process wrote over the host's channel (", {}, {}, {}},

    {"a plugin that changes the current folder, run in a child",
     "mkdir elsewhere", "load @folder-changing@\nframe x.png\nframe\n",
     "@HOST@ --trace t.txt --frames frames --report r s.txt",
     0, "", {"t.txt", "frames/x.png", "r/index.html", "r/frames/line-2.png"},
     {"elsewhere/frames", "elsewhere/r", "elsewhere/t.txt", "r/frames/line-3.png"}, {}},
    {"a plugin that changes the current folder, run in this process",
     "mkdir elsewhere", "load @folder-changing@\nframe x.png\nframe\n",
     "@HOST@ --in-process --trace t.txt --frames frames --report r s.txt",
     0, "", {"t.txt", "frames/x.png", "r/index.html", "r/frames/line-2.png"},
     {"elsewhere/frames", "elsewhere/r", "elsewhere/t.txt", "r/frames/line-3.png"}, {}},

    // Command lines that would write where they must not.
    {"a malformed scenario that is the report's page",
     "mkdir r && cp s.txt r/index.html", "jump\n", "@HOST@ --report r r/index.html",
     2, "r/index.html:1: unknown command \"jump\"\ncannot write r/index.html: it is the scenario\n",
     {}, {}, {"r/index.html"}},
    {"the frames folder and the report folder are one",
     "", "canvas 10 10\nframe index.html\n", "@HOST@ --trace t.txt --frames r --report r/ s.txt",
     2, "the frames folder and the report folder are one folder\nTry 'korvane-host --help'.\n", {},
     {"r", "t.txt"}, {}},
    {"the frames folder inside the report folder",
     "", "canvas 10 10\nframe x.png\n", "@HOST@ --frames r/frames --report r s.txt",
     2, "the frames folder lies inside the report folder\nTry 'korvane-host --help'.\n", {}, {"r"}, {}},
    {"the report folder inside the frames folder",
     "", "canvas 10 10\nframe x.png\n", "@HOST@ --frames f --report f/r s.txt",
     2, "the report folder lies inside the frames folder\nTry 'korvane-host --help'.\n", {}, {"f"}, {}},
    {"the report folder is the current folder, where frames go",
     "", "canvas 10 10\nframe index.html\n", "@HOST@ --report . s.txt",
     2, "the frames folder and the report folder are one folder\nTry 'korvane-host --help'.\n", {},
     {"index.html"}, {}},
    {"a frame in the current folder never goes into a report inside it",
     "", "canvas 10 10\nframe r/index.html\n", "@HOST@ --report r s.txt",
     2, "s.txt:2: cannot write r/index.html: the folder r is the report folder\n",
     {"r/index.html"}, {}, {}},
    {"an empty trace name", "", "canvas 10 10\n", "@HOST@ --trace '' s.txt",
     2, "--trace needs a file name\n", {}, {}, {}},
    {"an empty frames folder name", "", "canvas 10 10\n", "@HOST@ --frames '' s.txt",
     2, "--frames needs a folder name\n", {}, {}, {}},
    {"an empty report folder name", "", "canvas 10 10\n", "@HOST@ --report '' s.txt",
     2, "--report needs a folder name\n", {}, {}, {}},
    {"a FIFO as the library is refused, never opened",
     "mkfifo lib.so", "load lib.so\n", "timeout 30 @HOST@ s.txt",
     2, "s.txt:1: cannot load lib.so: it is a FIFO, not a file\n", {}, {}, {}},
    {"a folder as the library",
     "mkdir lib.so", "load lib.so\n", "@HOST@ s.txt",
     2, "s.txt:1: cannot load lib.so: it is a folder, not a file\n", {}, {}, {}},

    // Texts that would reorder the host's own message around them.
    {"a right-to-left override in an expect",
     "", "expect cvar \"a\\u202eb\" x\n", "@HOST@ s.txt",
     1, "s.txt:1: expected cvar \"a\\u202eb\" \"x\", got no such variable\n", {}, {}, {}},
    {"a right-to-left override in a frame name",
     "", "canvas 0 10\nframe \"\\u202egnp.x\"\n", "@HOST@ s.txt",
     2, "s.txt:2: cannot write \\u202egnp.x: the canvas is empty\n", {}, {}, {}},
};
// clang-format on

}  // namespace

TEST(HostileRun, EachCaseEndsAsItShould) {
    for (const Case& c : cases) {
        HostRun host;
        host.check(c, host.run(c));
    }
}

TEST(HostileRun, HelpGoesToStandardOutput) {
    for (const char* run : {"@HOST@ --help", "@HOST@ -h", "@HOST@ s.txt -h --trace"}) {
        SCOPED_TRACE(run);
        const Outcome outcome = HostRun().run({"help", "", "", run, 0, "", {}, {}, {}});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_THAT(outcome.out, ::testing::StartsWith("usage: korvane-host"));
        EXPECT_EQ(outcome.err, "");
    }
}

// A mistake on the command line says what is wrong in one line and where to
// read how it goes in a second: the whole usage would bury the line.
TEST(HostileRun, AUsageErrorSaysWhatIsWrongAndWhereToLook) {
    struct Row {
        const char* run;
        const char* problem;
    };
    // clang-format off
    const Row rows[] = {
        {"@HOST@", "no scenario"},
        {"@HOST@ --hlep", "unknown option \"--hlep\"; did you mean --help?"},
        {"@HOST@ s.txt --trcae t.txt", "unknown option \"--trcae\"; did you mean --trace?"},
        {"@HOST@ s.txt --rport r", "unknown option \"--rport\"; did you mean --report?"},
        {"@HOST@ s.txt --ehpl", "unknown option \"--ehpl\"; did you mean --help?"},
        {"@HOST@ s.txt --fram f", "unknown option \"--fram\"; did you mean --frames?"},
        {"@HOST@ s.txt --fra f", "unknown option \"--fra\""},
        {"@HOST@ s.txt --pictures p", "unknown option \"--pictures\""},
        {"@HOST@ s.txt -x", "unknown option \"-x\""},
        {"@HOST@ s.txt --trace", "--trace needs a file name"},
        {"@HOST@ s.txt other.txt", "an extra argument \"other.txt\""},
        {"@HOST@ --seed 1 s.txt", "--seed goes with --validate"},
        {"@HOST@ --validate --frames f", "--frames does not go with --validate"},
        {"@HOST@ --validate --strictness 0", "the strictness is a level from 1 to 10, not 0"},
        {"@HOST@ --frames f --report f s.txt",
         "the frames folder and the report folder are one folder"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.run);
        const Outcome outcome = HostRun().run({"usage", "", "", row.run, 2, "", {}, {}, {}});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, std::string(row.problem) + "\nTry 'korvane-host --help'.\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// A library that is not one says why, naming its path once.
TEST(HostileRun, ALibraryThatCannotBeLoadedNamesItsPathOnce) {
    const Outcome outcome = HostRun().run(
        {"not a library", "seq 1000 >lib.so", "load lib.so\n", "@HOST@ s.txt", 2, "", {}, {}, {}});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "s.txt:1: cannot load lib.so: invalid ELF header\n");
}

// A frame of 16384 x 16384 pixels takes 805 MB: the host holds about one copy
// of them. Under a limit below that it ends with a message, never a signal;
// under a limit of one copy and a little more it writes the frame.
TEST(HostileRun, AHugeFrameFitsInOneCopyOfItsPixelsOrEndsWithAMessage) {
    if (underAddressSanitizer()) GTEST_SKIP() << "the address sanitizer needs more address space";
    const char* scenario = "canvas 16384 16384\nframe big.png\n";
    const Case tooLittle{"out of memory",
                         "",
                         scenario,
                         "ulimit -v 600000; @HOST@ s.txt",
                         2,
                         "s.txt:2: out of memory",
                         {},
                         {"big.png"},
                         {}};
    const Case enough{"one copy",  "", scenario, "ulimit -v 1000000; @HOST@ s.txt", 0, "",
                      {"big.png"}, {}, {}};
    for (const Case& c : {tooLittle, enough}) {
        HostRun host;
        host.check(c, host.run(c));
    }
}

// The trace fails only as it is written out at the end: the report, written
// after it, says that the run's output is incomplete, as the exit status does.
TEST(HostileRun, AReportTellsOfATraceThatFailedAtTheEnd) {
    const Case c{"a trace that fails at the end, with a report",
                 "",
                 "canvas 10 10\nframe\n",
                 "@HOST@ --trace /dev/full --report r s.txt",
                 2,
                 "cannot write /dev/full: No space left on device",
                 {"r/index.html"},
                 {},
                 {}};
    HostRun host;
    host.check(c, host.run(c));
    EXPECT_THAT(host.read("r/index.html"),
                ::testing::HasSubstr("After the run: cannot write /dev/full: No space left on"));
}

// A run that crashes where an earlier run left its report: the page is this
// run's, saying how it ended, and shows none of the earlier run's pictures.
TEST(HostileRun, ACrashAfterAGoodRunLeavesAPageOfItsOwn) {
    HostRun host;
    const Case good{"a good run",
                    "",
                    "load @chatty@\nframe\ncanvas 64 64\nframe\n",
                    "@HOST@ --report r s.txt",
                    0,
                    "",
                    {"r/frames/line-2.png", "r/frames/line-4.png"},
                    {},
                    {}};
    host.check(good, host.run(good));
    ASSERT_THAT(host.read("r/index.html"), ::testing::HasSubstr("every expect held"));
    const Case crash{"a crash into the same report",
                     "",
                     "frame\nload @crashing@\nframe\n",
                     crashes("@HOST@ --report r s.txt"),
                     2,
                     "s.txt:3: the plugin crashed: signal 11 (Segmentation fault)\n",
                     {"r/index.html"},
                     {},
                     {}};
    host.check(crash, host.run(crash));
    const std::string page = host.read("r/index.html");
    EXPECT_THAT(page, ::testing::HasSubstr("The run stopped at <a href=\"#line-3\">line 3</a>: the "
                                           "plugin crashed: signal 11 (Segmentation fault)"));
    EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("every expect held")));
    EXPECT_THAT(page, ::testing::HasSubstr("frames/line-1.png"));
    EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("frames/line-2.png")));
    EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("frames/line-3.png")));
    EXPECT_THAT(page, ::testing::Not(::testing::HasSubstr("frames/line-4.png")));
}

// Interrupted in a long run, the host writes every whole line it has, leaves
// no temporary file and a page that says so, and ends as the signal would.
TEST(HostileRun, AnInterruptedRunKeepsItsWholeLinesAndSaysSo) {
    std::string frames;
    for (int i = 0; i < 400000; ++i) frames += "frame\n";
    const std::string scenario =
        "load\ncvar overlayplugin_enabled 1\ningame on\n"
        "event \"Function GameEvent_Soccar_TA.Active.StartRound\"\n" +
        frames;
    const Case c{"SIGTERM in a long run",
                 "",
                 scenario.c_str(),
                 // Interrupted once it is well under way, however busy the machine.
                 "@HOST@ --trace t.txt --report r s.txt & run=$!; i=0; "
                 "while [ ! -s t.txt ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done; "
                 "sleep 0.5; kill -TERM $run; wait $run",
                 128 + 15,
                 "s.txt:",
                 {"t.txt", "r/index.html"},
                 {},
                 {}};
    HostRun host;
    const Outcome outcome = host.run(c);
    host.check(c, outcome);
    const std::string trace = host.read("t.txt");
    EXPECT_THAT(trace, ::testing::StartsWith("# 1: load\n"));
    EXPECT_THAT(trace, ::testing::EndsWith("\n"));
    EXPECT_THAT(outcome.err, ::testing::HasSubstr(": interrupted by SIGTERM\n"));
    EXPECT_THAT(host.read("r/index.html"), ::testing::HasSubstr("interrupted by SIGTERM"));
}

// A command and trace lines longer than the channel from the child holds at
// once come through whole: the trace is the one a run in this process writes.
TEST(HostileRun, LinesLongerThanTheChannelComeThroughWhole) {
    const std::string text(3 << 20, 'x');
    const std::string scenario = "cvar overlayplugin_enabled 1\nload\ncvar long \"" + text +
                                 "\"\nexpect cvar long \"" + text + "y\"\nunload\n";
    const Case inChild{"in a child",
                       "",
                       scenario.c_str(),
                       "@HOST@ --trace t.txt s.txt",
                       1,
                       "s.txt:4: expected cvar \"long\" \"xxxxx",
                       {"t.txt"},
                       {},
                       {}};
    const Case inProcess{"in this process",
                         "",
                         scenario.c_str(),
                         "@HOST@ --in-process --trace t.txt s.txt",
                         1,
                         "s.txt:4: expected cvar \"long\" \"xxxxx",
                         {"t.txt"},
                         {},
                         {}};
    HostRun child;
    child.check(inChild, child.run(inChild));
    HostRun self;
    self.check(inProcess, self.run(inProcess));
    const std::string trace = child.read("t.txt");
    EXPECT_GT(trace.size(), 2 * text.size());
    EXPECT_TRUE(trace == self.read("t.txt")) << "the traces differ";
}

// The report files each host call under the step that made it. A run in a
// child tells its steps as records beside the lines: its page is the page
// of a run in this process, never one with the calls under the wrong step
// (a load that shows "no host calls").
TEST(HostileRun, AReportPlayedInAChildIsThePageOfARunInThisProcess) {
    const char* scenario =
        "cvar overlayplugin_enabled 1\nload\ningame on\nserver local team 1\n"
        "server local player 0\nevent \"Function GameEvent_Soccar_TA.Active.StartRound\"\n"
        "frame\nframe\ncar boost 0.5\nframe\ncvar overlayplugin_enabled 0\nframe\n"
        "expect cvar cl_rendering_scaleform_disabled 0\nunload\nload\n";
    const Case inChild{"in a child",     "", scenario, "@HOST@ --report r s.txt", 0, "",
                       {"r/index.html"}, {}, {}};
    const Case inProcess{
        "in this process", "", scenario, "@HOST@ --in-process --report r s.txt", 0, "",
        {"r/index.html"},  {}, {}};
    HostRun child;
    child.check(inChild, child.run(inChild));
    HostRun self;
    self.check(inProcess, self.run(inProcess));
    const std::string page = child.read("r/index.html");
    EXPECT_THAT(page, ::testing::HasSubstr("<code>load</code></p>\n<ul class=\"changes\">\n"));
    EXPECT_TRUE(page == self.read("r/index.html")) << "the pages differ";
}

// A trace on standard output holds the trace alone: what a plugin prints
// there goes to standard error.
TEST(HostileRun, APluginsOutputNeverLandsInATraceOnStandardOutput) {
    const Case c{"a chatty plugin, the trace on standard output",
                 "",
                 "load @chatty@\n",
                 "@HOST@ --trace - s.txt",
                 0,
                 "chatter on standard output\n",
                 {},
                 {},
                 {}};
    HostRun host;
    const Outcome outcome = host.run(c);
    host.check(c, outcome);
    EXPECT_EQ(outcome.out, withPaths("# 1: load @chatty@\n"
                                     "## descriptor: api 95, source \"TestPlugin.cpp\", class "
                                     "\"TestPlugin\", name \"TestPlugin\", version \"1.0\", type "
                                     "191\n"
                                     "## end of scenario: the host shuts down and unloads the "
                                     "plugin\n"));
}

// A run that writes a report ends with one line on standard error: its
// outcome, its counts and where its page is. Nothing more is said when
// standard error is no terminal.
TEST(HostileRun, AReportedRunEndsWithOneLine) {
    struct EndCase {
        const char* scenario;
        const char* run;
        int status;
        const char* errors;  // all of standard error
    };
    const EndCase cases[] = {
        {"canvas 64 32\nframe\nframe\n", "@HOST@ --report r s.txt", 0,
         "s.txt: ran, every expect held (exit status 0): 3 steps, 2 frames, 1 picture, no host "
         "calls; the page: r/index.html\n"},
        {"frame\nexpect hooks 1\n", "@HOST@ --in-process --report r s.txt", 1,
         "s.txt:2: expected hooks 1, got 0\ns.txt: ran, 1 expect failed (exit status 1): 2 steps, "
         "1 frame, 1 picture, no host calls; the page: r/index.html\n"},
        {"load @throwing-in-frame@\nframe\nframe\n", "@HOST@ --report r s.txt", 2,
         "s.txt:2: the plugin threw std::runtime_error: \"no \\u202ecanvas\"\ns.txt: could not "
         "run to the end (exit status 2): 2 steps, 1 frame, no pictures, 2 host calls; the page: "
         "r/index.html\n"},
        {"canvas 64 32\nframe\n", "@HOST@ s.txt", 0, ""},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.scenario);
        HostRun host;
        const Outcome outcome = host.run({"", "", c.scenario, c.run, c.status, "", {}, {}, {}});
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, withPaths(c.errors));
    }
}

// A run longer than two seconds shows its progress to a person at a
// terminal, one line rewritten in place and cleared before its last line;
// to a script, which reads no terminal, it says its last line alone.
TEST(HostileRun, ALongRunShowsItsProgressAtATerminal) {
    std::string scenario = "load @slow@\n";
    for (int i = 0; i < 1000; ++i) scenario += "frame\n";
    const std::string last =
        "s.txt: ran, every expect held (exit status 0): 1,001 steps, 1,000 frames, 1 picture, "
        "1,001 host calls; the page: r/index.html";
    const auto run = [&](const char* command) {
        return HostRun().run({"", "", scenario.c_str(), command, 0, "", {}, {}, {}});
    };
    const Outcome read = run("@HOST@ --report r s.txt");
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, last + "\n");

    const Outcome watched = run("script -qec '@HOST@ --report r s.txt' /dev/null");
    EXPECT_EQ(watched.status, 0);
    EXPECT_THAT(watched.out, ::testing::HasSubstr("\rs.txt: line "));
    EXPECT_THAT(watched.out, ::testing::HasSubstr(" of 1,001 ("));
    EXPECT_THAT(watched.out, ::testing::EndsWith("\r" + last + "\r\n"));
}
