/*
 * Checks how scenario text becomes a list of commands, and the exact wording of the errors for
 * text that is refused. Most tests are tables: a row goes through `errorOf` when it must be
 * refused, or through `only` when it must give a single command whose fields are then compared.
 * `parseScenario` handles a whole text at once, while `CommandReader`, tested last, hands out one
 * command per call. The tests share no state, so their order does not matter.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Scenario.h"

using host::Command;
using host::Op;
using host::parseScenario;

namespace {

// Gives the parser's message, or "no error" when the text parses, so a line that is wrongly
// accepted shows up as a plain mismatch. An exception of another type is not caught and fails the
// test.
std::string errorOf(const std::string& source) {
    try {
        parseScenario(source, "t.txt");
    } catch (const host::ScenarioError& error) {
        return error.what();
    }
    return "no error";
}

// For text that must hold exactly one command. The check is an EXPECT because GoogleTest's ASSERT
// macros need a function that returns void. With no command at all, a default one is returned, so
// the caller's comparisons still have an object to read.
Command only(const std::string& line) {
    auto commands = parseScenario(line, "t.txt");
    EXPECT_EQ(commands.size(), 1u);
    return commands.empty() ? Command{} : commands[0];
}

}  // namespace

TEST(ScenarioParser, NamesFileAndLineOfABadLine) {
    // Many rows sit one step past a limit: 16385 against 16384, 256 against 255, 2147483648
    // against 2147483647. The surrogate rows do the same. A first half from D800 to DBFF needs a
    // second from DC00 to DFFF, so DBFF is one too low as a second half and E000 one too high.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump", "unknown command \"jump\""},
        {"canvas 1920", "usage: canvas W H"},
        {"canvas 1920 1080 1", "unexpected \"1\"; usage: canvas W H"},
        {"canvas 16385 10", "expected an integer from 0 to 16384, got \"16385\""},
        {"canvas -1 10", "expected an integer from 0 to 16384, got \"-1\""},
        {"canvas 10 -1", "expected an integer from 0 to 16384, got \"-1\""},
        {"canvas 10 16385", "expected an integer from 0 to 16384, got \"16385\""},
        {"canvas +5 10", "expected an integer from 0 to 16384, got \"+5\""},
        {"ingame yes", "expected on or off, got \"yes\""},
        {"server remote null", "expected local or online, got \"remote\""},
        {"server local seconds 2147483648",
         "expected an integer from -2147483648 to 2147483647, got \"2147483648\""},
        {"server local seconds 1.5",
         "expected an integer from -2147483648 to 2147483647, got \"1.5\""},
        {"server local teams full", "expected null or empty, got \"full\""},
        {"server local team 256", "expected an integer from 0 to 255, got \"256\""},
        {"server local team 0 num 256", "expected an integer from 0 to 255, got \"256\""},
        {"server local team 0 color 1 2 3",
         "usage: server local|online null | seconds N | teams "
         "null|empty | team I [num N] [score S] [color R G B A] | "
         "player null|N"},
        {"server local team 0 score 1 score 2", "\"score\" given twice"},
        {"server local team 0 colour 1 1 1 1", "expected num, score or color, got \"colour\""},
        {"server local player -1", "expected an integer from 0 to 255, got \"-1\""},
        {"server local clock 5", "expected null, seconds, teams, team or player, got \"clock\""},
        {"car boost fast", "expected a number, got \"fast\""},
        {"car boost 1e", "expected a number, got \"1e\""},
        {"car boost 0.5x", "expected a number, got \"0.5x\""},
        {"car boost +-1", "expected a number, got \"+-1\""},
        {"car turbo", "expected none, noboost or boost, got \"turbo\""},
        {"cvar overlayplugin_enabled", "usage: cvar NAME VALUE"},
        {"load a b", "unexpected \"b\"; usage: load [PATH]"},
        {"unload now", "unexpected \"now\"; usage: unload"},
        {"event \"Function X", "unterminated string"},
        {"event \"bad \\q\"", "bad escape \\q"},
        {"event \"\\u12\"", "incomplete \\u escape"},
        {"event \"\\u12zz\"", "bad \\u escape"},
        // The characters just past each range of hex digits.
        {"event \"\\u00:0\"", "bad \\u escape"},
        {"event \"\\u00@0\"", "bad \\u escape"},
        {"event \"\\u00G0\"", "bad \\u escape"},
        {"event \"\\u00`0\"", "bad \\u escape"},
        {"event \"\\u00g0\"", "bad \\u escape"},
        // Four digits that end the line, then no closing quote.
        {"event \"\\u0041", "unterminated string"},
        {"event \"\\ud800\"", "unpaired surrogate in \\u escape"},
        {"event \"\\udbff x\"", "unpaired surrogate in \\u escape"},
        {"event \"\\udc00\"", "unpaired surrogate in \\u escape"},
        {"event \"\\udfff\"", "unpaired surrogate in \\u escape"},
        {"event \"\\ud800\\udbff\"", "unpaired surrogate in \\u escape"},
        {"event \"\\udbff\\ue000\"", "unpaired surrogate in \\u escape"},
        {"event \"tab\there\"", "control character in string"},
        {"event \"unit\x1fseparator\"", "control character in string"},
        {"event \"a\"b", "a blank must follow a string"},
        {"expect hooks -1", "expected an integer from 0 to 2147483647, got \"-1\""},
        {"expect nothing 1", "expected cvar, hooks or drawables, got \"nothing\""},
    };
    for (const auto& c : cases) {
        // The bad line comes third, after a good command and a blank line, so the expected
        // "t.txt:3:" also proves that blank lines are counted. The good line after it must not
        // hide the error.
        EXPECT_EQ(errorOf(std::string("ingame on\n\n") + c.line + "\nunload\n"),
                  std::string("t.txt:3: ") + c.message);
    }
}

TEST(ScenarioParser, KeepsTheLineAsWrittenWithoutComment) {
    auto commands =
        parseScenario("# heading\r\n\n  event  \"Function A.B\"  # why\r\nunload", "t.txt");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 3);
    // The outer blanks, the comment and the carriage return are gone, while the two blanks inside
    // and the quotes stay. Only `eventName` holds the string without its quotes.
    EXPECT_EQ(commands[0].text, "event  \"Function A.B\"");
    EXPECT_EQ(commands[0].eventName, "Function A.B");
    EXPECT_EQ(commands[1].line, 4);
    EXPECT_EQ(commands[1].op, Op::Unload);
}

TEST(ScenarioParser, ReadsJsonStringsAndBareWords) {
    // Quotes allow a blank inside a name, and they make an empty value count as a word; leaving
    // the value out is a usage error instead.
    Command cvar = only("cvar \"a b\" \"\"");
    EXPECT_EQ(cvar.cvarName, "a b");
    EXPECT_EQ(cvar.cvarText, "");
    // Only "cvar x" is left, one word short of the usage.
    EXPECT_EQ(errorOf("cvar x#y 1"), "t.txt:1: usage: cvar NAME VALUE");  // '#' starts a comment
    // Every escape, and the code points where UTF-8 takes one byte more and
    // where the surrogates begin and end.
    const struct {
        const char* literal;  // as written in the scenario
        std::string read;
    } cases[] = {
        {R"("q\"\\\/\n\u00e9\ud83d\ude00")", "q\"\\/\n\xc3\xa9\xf0\x9f\x98\x80"},
        {R"("# not a comment")", "# not a comment"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0000\u001f\u007f")", std::string("\0\x1f\x7f", 3)},
        {R"("\u0080\u07ff")", "\xc2\x80\xdf\xbf"},
        {R"("\u0800\uffff")", "\xe0\xa0\x80\xef\xbf\xbf"},
        {R"("\ud7ff\ue000")", "\xed\x9f\xbf\xee\x80\x80"},
        {R"("\ud800\udc00")", "\xf0\x90\x80\x80"},
        {R"("\udbff\udfff")", "\xf4\x8f\xbf\xbf"},
        {R"("\u09aF\uAf00")", "\xe0\xa6\xaf\xea\xbc\x80"},  // each end of the hex digits
        {"\"\xc3\xa9\x7f \"", "\xc3\xa9\x7f "},             // bytes from 0x20 up as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(only(std::string("event ") + c.literal).eventName, c.read) << c.literal;
    }
}

TEST(ScenarioParser, ReadsFloatsAsStrtodDoes) {
    // clang-format off
    const struct {
        // Numbers out of range are no error: too large gives infinity and too small gives zero.
        // 1e39 would fit a double but is beyond the largest float, about 3.4e38. 1000e306 has an
        // exponent that looks harmless, yet its value, 1e309, is beyond a double as well.
        const char* text;
        float value;
    } cases[] = {
        {"0.335", 0.335f}, {"1e-3", 0.001f}, {"+2", 2.0f}, {".5", 0.5f}, {"0x1p-2", 0.25f},
        {"-0", -0.0f},     {"inf", INFINITY}, {"-infinity", -INFINITY}, {"1e39", INFINITY},
        {"1e400", INFINITY}, {"-1e400", -INFINITY}, {"1e-400", 0.0f}, {"0.0000001e-400", 0.0f},
        {"1000e306", INFINITY}, {"0x1p9999", INFINITY}, {"0x0.001p-9999", 0.0f},
        {"2.4703282292062327e-324", 0.0f},
    };
    // clang-format on
    for (const auto& c : cases) {
        // An exact comparison, which treats -0 and 0 as equal and never holds for a NaN. Those two
        // are therefore checked on their own below.
        EXPECT_EQ(only(std::string("car boost ") + c.text).boost, c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(only("car boost nan").boost));
    EXPECT_TRUE(std::signbit(only("car boost -0").boost));
}

TEST(ScenarioParser, ReadsTeamFieldsInAnyOrder) {
    // The fields come in the reverse of the usage text's order. The index 3 and the number 9
    // differ, so a mix-up of the two would show.
    Command team = only("server online team 3 color 0.1 0.4 1 1 score -2 num 9");
    EXPECT_EQ(team.op, Op::ServerTeam);
    EXPECT_EQ(team.slot, host::Slot::Online);
    EXPECT_EQ(team.teamIndex, 3);
    EXPECT_EQ(team.teamNumber, 9);
    EXPECT_EQ(team.teamScore, -2);
    // The colour is optional, so it must be present before it is read. Green is 0.4 between 0.1
    // and 1, so a colour read one place off would fail.
    ASSERT_TRUE(team.teamColor);
    EXPECT_EQ(team.teamColor->G, 0.4f);
}

TEST(ScenarioParser, RefusesFrameNamesThatLeaveTheFolderOrMeanAnotherFileOnWindows) {
    const struct {
        // Each name passes through the parser first, so those with a blank or an escape are
        // quoted. Some names break two rules, and the row fixes which one is reported: "../x.png"
        // has a folder that ends in a dot but is refused for the '..', while "./x.png" is refused
        // for the dot. Device names match in either case, by the part before the extension and
        // without its trailing blanks, so "nul .txt" is refused.
        std::string name;  // as written in the scenario
        const char* problem;
    } cases[] = {
        {"\"\"", "an empty frame name"},
        {"\"a\\u0000b.png\"", "a NUL in the frame name"},
        {"a\xff.png", "a frame name that is not UTF-8"},
        {"\xe0\x80\xaf.png", "a frame name that is not UTF-8"},      // an overlong '/'
        {"\xf4\x90\x80\x80.png", "a frame name that is not UTF-8"},  // past U+10FFFF
        {"\xed\xa0\x80.png", "a frame name that is not UTF-8"},      // a surrogate
        {"/tmp/x.png", "an absolute frame name"},
        {"../x.png", "a '..' in the frame name"},
        {"a/../../x.png", "a '..' in the frame name"},
        {"a//x.png", "an empty folder or file name in the frame name"},
        {"a/", "an empty folder or file name in the frame name"},
        {"a\\x.png", "a backslash in the frame name"},
        {"C:x.png", "a colon in the frame name"},
        {"x.png:stream", "a colon in the frame name"},
        {"x?.png", "a character Windows does not allow in a file name"},
        {"\"x\\t.png\"", "a character Windows does not allow in a file name"},
        {"x.png.", "a folder or file name that ends in a dot or blank"},
        {"\"x.png \"", "a folder or file name that ends in a dot or blank"},
        {"./x.png", "a folder or file name that ends in a dot or blank"},
        {"dir./x.png", "a folder or file name that ends in a dot or blank"},
        {"CON", "a Windows device name in the frame name"},
        {"frames/con.png", "a Windows device name in the frame name"},
        {"\"nul .txt\"", "a Windows device name in the frame name"},
        {"Lpt9.png", "a Windows device name in the frame name"},
        {"COM\xc2\xb9.png", "a Windows device name in the frame name"},
        {"conout$.png", "a Windows device name in the frame name"},
        {"CONIN$", "a Windows device name in the frame name"},
        {"aux.png", "a Windows device name in the frame name"},
        {"LPT\xc2\xb2", "a Windows device name in the frame name"},
        {"com\xc2\xb3.txt", "a Windows device name in the frame name"},
    };
    for (const auto& c : cases) {
        // Only the beginning and the end are compared; how the message shows the name in between
        // is left open.
        EXPECT_THAT(errorOf("frame " + c.name),
                    ::testing::AllOf(::testing::StartsWith("t.txt:1: cannot use "),
                                     ::testing::EndsWith(std::string(": ") + c.problem)))
            << c.name;
    }
    // Names that only look odd are fine.
    for (const char* name :
         {"x.png", "a/b/c.png", "con-x.png", "comet.png", "COM10.png", "lpt.png", "COM0.png",
          "LPT0.png", "COMA.png", "..x.png", ".hidden.png", "\xc3\xa9t\xc3\xa9.png"}) {
        // These come close to a rule without breaking it: "con-x" only begins with a device name,
        // COM10 has two digits, COM0 falls outside 1 to 9, and "..x.png" is not the '..' folder.
        // The name must come back byte for byte, accents included.
        EXPECT_EQ(only(std::string("frame ") + name).frameName, name);
    }
}

TEST(ScenarioParser, RefusesEmptyLibraryPathsAndNuls) {
    EXPECT_EQ(errorOf("load \"\""), "t.txt:1: an empty library path");
    // A C string ends at its first NUL, so a path like this would be cut to "lib" when handed on
    // as one.
    EXPECT_EQ(errorOf("load \"lib\\u0000.so\""), "t.txt:1: a NUL in the library path");
    // `load` without a path is valid and leaves the field empty. That is why a quoted empty path
    // has to be refused: the two could not be told apart afterwards.
    EXPECT_EQ(only("load").libraryPath, "");
}

TEST(ScenarioParser, EchoesTextsEscapedAndCut) {
    // Well past the 80 bytes that a message echoes. The dots for the cut stand after the closing
    // quote, so they cannot be taken for part of the word.
    const std::string longWord(200, 'x');
    const struct {
        std::string line;
        std::string message;
    } cases[] = {
        {std::string("ju\x01mp", 5), "unknown command \"ju\\u0001mp\""},
        {std::string("a\0b c", 5), "unknown command \"a\\u0000b\""},
        {"canvas " + longWord + " 1",
         "expected an integer from 0 to 16384, got \"" + longWord.substr(0, 80) + "\"..."},
        {"ingame \"q\\\"uote\"", "expected on or off, got \"q\\\"uote\""},
        {"event \"\\q\"", "bad escape \\q"},
        {std::string("event \"\\\x01\""), "bad escape \\\\u0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.line), "t.txt:1: " + c.message) << c.line;
    // A cut never splits a character.
    const std::string accents = "canvas " + std::string(79, 'x') + "\xc3\xa9\xc3\xa9 1";
    EXPECT_EQ(errorOf(accents), "t.txt:1: expected an integer from 0 to 16384, got \"" +
                                    std::string(79, 'x') + "\"...");
}

TEST(ScenarioParser, SkipsAByteOrderMarkAndTakesOtherSpacesAsBlanks) {
    // The literal is split because a hex escape takes all the hex digits that follow it: joined
    // up, the "ca" of "canvas" would become part of \xbf.
    auto commands = parseScenario(
        "\xef\xbb\xbf"
        "canvas\v10\f20\r\nunload\r",
        "t.txt");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].canvasSize.X, 10);
    EXPECT_EQ(commands[0].canvasSize.Y, 20);
    // Vertical tab and form feed separate words and are kept in the text, while the byte order
    // mark and the carriage return are not.
    EXPECT_EQ(commands[0].text, "canvas\v10\f20");
    // The mark is skipped only at the very start of the text; on a later line the same three bytes
    // are an ordinary, unknown word.
    EXPECT_EQ(errorOf("unload\n\xef\xbb\xbf"), "t.txt:2: unknown command \"\xef\xbb\xbf\"");
}

// A run takes its commands as it goes, so the commands before a malformed
// line come out before the error does, and nothing comes after the last.
TEST(ScenarioParser, ReadsCommandsOneAtATimeUpToABadLine) {
    const std::string source = "# set-up\ncanvas 1 2\n\nframe\njump\nunload\n";
    host::CommandReader reader(source, "t.txt");
    std::vector<std::int64_t> lines;
    try {
        while (const std::optional<Command> command = reader.next()) lines.push_back(command->line);
        // Reached only if the reader came to its end without throwing.
        ADD_FAILURE() << "no error at line 5";
    } catch (const host::ScenarioError& error) {
        EXPECT_STREQ(error.what(), "t.txt:5: unknown command \"jump\"");
    }
    EXPECT_EQ(lines, (std::vector<std::int64_t>{2, 4}));

    host::CommandReader ended("unload", "t.txt");
    EXPECT_EQ(ended.next()->op, Op::Unload);
    // Asked twice, because the end has to be lasting: a caller may call `next` again and still get
    // nothing.
    EXPECT_FALSE(ended.next().has_value());
    EXPECT_FALSE(ended.next().has_value());
}
