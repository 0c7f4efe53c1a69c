// korvane-host as a user runs it, on someone else's files: each case makes a
// folder, runs the program through the shell (so that it can close standard
// streams or limit memory), and checks the exit status, the message and the
// files left behind. Whatever happens, no temporary file may stay behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

// @CRASHING@, @CHATTY@, @NULLFACTORY@ and @HOST@ stand for the built programs.
std::string withPaths(std::string text) {
    replaceAll(text, "@CRASHING@", CRASHING_PLUGIN_PATH);
    replaceAll(text, "@CHATTY@", CHATTY_PLUGIN_PATH);
    replaceAll(text, "@NULLFACTORY@", NULL_FACTORY_PLUGIN_PATH);
    replaceAll(text, "@HOST@", KORVANE_HOST_PATH);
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
        // The host's own streams go to files beside the folder, not in it.
        const std::string command = cd + "{ " + withPaths(c.run) + "; } >'" + folder.string() +
                                    ".out' 2>'" + folder.string() + ".err'";
        const int raw = std::system(("sh -c \"" + escapeForDoubleQuotes(command) + "\"").c_str());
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
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".korvane-"))
                << "a temporary file stayed behind: " << entry.path();
        }
    }

    std::string read(const std::string& name) const { return readFile(folder / name); }

private:
    fs::path folder;
    std::map<std::string, std::string> before;
};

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
     "", "load @CHATTY@\nexpect hooks 1\n", "@HOST@ --trace t.txt s.txt >&- 2>&-",
     1, "", {"t.txt"}, {}, {}, "",
     "# 1: load @CHATTY@\n"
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
     "", "load @NULLFACTORY@\n", "@HOST@ s.txt",
     2, "getPlugin gave no plugin object", {}, {}, {}},
    {"a bare library name is not looked up on the system's search path",
     "", "load libc.so.6\n", "@HOST@ s.txt",
     2, "s.txt:1: cannot load libc.so.6: ./libc.so.6: cannot open shared object file", {}, {}, {}},
    {"a plugin that crashes mid-frame leaves the trace complete up to the crash",
     "", "load @CRASHING@\nframe\n", "@HOST@ --trace t.txt s.txt",
     128 + 11, "", {"t.txt"}, {}, {},
     "# 2: frame\nCanvasWrapper::GetSize -> 1920 1080\nCanvasWrapper::SetPosition 1 2\n"},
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
    const Case help{"help", "", "", "@HOST@ --help", 0, "", {}, {}, {}};
    const Outcome outcome = HostRun().run(help);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.out, ::testing::StartsWith("usage: korvane-host"));
    EXPECT_EQ(outcome.err, "");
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
