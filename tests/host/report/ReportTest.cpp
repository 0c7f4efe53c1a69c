// The report page: hostile texts come out as text, verdicts are marked, the
// plugin's changes are read from its calls, pictures land beside the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Fold.h"
#include "Host.h"
#include "Play.h"
#include "Report.h"
#include "RuleChecker.h"
#include "StepEntry.h"
#include "TestDrawings.h"
#include "TestFolder.h"
#include "TestTexts.h"

namespace fs = std::filesystem;

namespace {

// The fixture for whole runs and for reports driven by hand. A test may call page several times:
// the scenario file is written over, the same report folder is used again, and status keeps the
// result of the latest run.
class ReportTest : public ::testing::Test {
protected:
    // Plays the scenario as korvane-host does, with a report, and returns
    // the page.
    std::string page(const std::string& scenario, host::PlayOptions options = {}) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before play reads it. Binary mode keeps every byte and line ending as the test gave it.
        std::ofstream(work / "s.txt", std::ios::binary) << scenario;
        // options is the test's own copy. Its paths and inProcess are set here whatever the caller
        // put there; the judge, the failed check and the charts go through untouched.
        options.scenarioPath = (work / "s.txt").string();
        options.framesDirectory = (work / "frames").string();
        options.reportDirectory = directory.string();
        options.inProcess = true;
        status = host::play(options);
        return readFile(directory / "index.html");
    }

    TestFolder work;                       // the scenario, its frames and its report
    // Built from work, so it must stay declared after it.
    fs::path directory = work / "report";  // the report's, made by the run
    // None of the statuses the tests expect, which are 0, 1 and 2, so a value left from before a
    // run cannot pass for one.
    int status = -1;
};

TEST_F(ReportTest, TextsFromTheScenarioAndTraceShowEscaped) {
    struct Case {
        std::string line;
        std::string shown;   // must be in the page
        std::string hidden;  // must not
    };
    const Case cases[] = {
        {"event <script>alert(1)</script>", "event &lt;script&gt;alert(1)&lt;/script&gt;",
         "<script>"},
        {"event \"<img src=x onerror=alert(1)>\"", "&quot;&lt;img src=x onerror=alert(1)&gt;&quot;",
         "<img src=x"},
        {"cvar a\"b 'c'&d", "cvar a&quot;b &#39;c&#39;&amp;d", "'c'"},
        {"event a\x01z\x7f", "event a\\u0001z\\u007f", "\x01"},
        {"event a\xff\xfez", "event a\\xFF\\xFEz", "\xff"},
        {"event a\xe2\x80\xaez", "event a\\u202ez", "\xe2\x80\xae"},
        {"event " + repeat("<", 20000), "event " + repeat("&lt;", 20000), "<<"},
        {"frame \"a&b'c.png\"", "also written to a&amp;b&#39;c.png", "a&b'c"},
        {"expect cvar \"<li>\" \"</li>\"",
         "expected cvar &quot;&lt;li&gt;&quot; &quot;&lt;/li&gt;&quot;, got no such variable",
         "<li>\""},
        {"load \"/nonexistent/<b>.so\"", "cannot load /nonexistent/&lt;b&gt;.so", "<b>"},
    };
    for (const Case& c : cases) {
        // The failing expect and the failing load are in the list on purpose: their messages carry
        // the scenario's text too, and the page is written whatever the run's status.
        const std::string html = page(c.line + "\n");
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.line;
        // Searched for in the whole page, so the page's own markup and style must not contain the
        // hidden text either.
        EXPECT_EQ(html.find(c.hidden), std::string::npos) << c.line;
    }
}

TEST_F(ReportTest, PluginTextsInTheTraceShowEscaped) {
    // The plugin's own trace lines pass through the page too: a registered
    // variable's name comes back in an expect message and the folded calls.
    const std::string html = page(loadLine(KORVANE_PLUGIN_PATH) +
                                  "expect cvar overlayplugin_enabled \"<b>&\"\nunload\n");
    // Each character is escaped once: the value <b>& becomes &lt;b&gt;&amp;. Escaping the
    // ampersand after the brackets would give &amp;lt; and fail here.
    EXPECT_NE(
        html.find("expected cvar &quot;overlayplugin_enabled&quot; &quot;&lt;b&gt;&amp;&quot;"),
        std::string::npos);
    EXPECT_NE(html.find("CVarManagerWrapper::registerCvar &quot;overlayplugin_enabled&quot;"),
              std::string::npos);
}

TEST_F(ReportTest, VerdictsAreMarked) {
    struct Case {
        std::string scenario;
        int status;
        std::string entry;
        std::string outcome;
    };
    const Case cases[] = {
        {"expect hooks 0\n", 0,
         "<li class=\"step\" id=\"line-1\">\n<p class=\"command\"><span class=\"line\">1</span>"
         "<code>expect hooks 0</code> <span class=\"verdict held\">held</span>",
         "<td class=\"outcome-ok\">ran, every expect held (exit status 0)</td>"},
        {"expect hooks 3\n", 1,
         "<li class=\"step failed\" id=\"line-1\">\n<p class=\"command\"><span class=\"line\">1"
         "</span><code>expect hooks 3</code> <span class=\"verdict failed\">failed</span> <span "
         "class=\"quiet\">no host calls</span></p>\n<p class=\"message\">expected hooks 3, got "
         "0</p>",
         "<td class=\"outcome-failed\">ran, 1 expect failed (exit status 1)</td>"},
        {"expect drawables 1\nexpect hooks 0\nexpect cvar x 1\n", 1,
         "<li class=\"step failed\" id=\"line-3\">",
         "<td class=\"outcome-failed\">ran, 2 expects failed (exit status 1)</td>"},
        {"load /nonexistent.so\nframe\nexpect hooks 0\n", 2,
         "<li class=\"step stopped\" id=\"line-1\">\n<p class=\"command\"><span class=\"line\">1"
         "</span><code>load /nonexistent.so</code> <span class=\"verdict stopped\">the run stopped "
         "here</span>",
         "<td class=\"outcome-stopped\">could not run to the end (exit status 2)</td>"},
    };
    for (const Case& c : cases) {
        const std::string html = page(c.scenario);
        EXPECT_EQ(status, c.status) << c.scenario;
        EXPECT_NE(html.find(c.entry), std::string::npos) << c.scenario << html;
        EXPECT_NE(html.find(c.outcome), std::string::npos) << c.scenario;
    }
}

// A judge for whom no frame may be drawn.
class NoFrames final : public host::Judge {
public:
    void before(const host::Command&) override {}
    // Asked once a command has run. An empty string lets the run go on; other text is the broken
    // rule's message and ends it. The angle brackets are there to show that the message is escaped
    // too.
    std::string after(const host::Command& command) override {
        return command.op == host::Op::Frame ? "no frame may be <drawn>" : "";
    }
};

// The factory play calls through options.judging. This judge reads no trace lines, so the sink it
// is handed goes straight onto the host's trace and the lines travel on to wherever it leads.
std::unique_ptr<host::Judge> noFrames(host::Host& host, sim::Trace::Sink forward) {
    host.world.trace.setSink(std::move(forward));
    return std::make_unique<NoFrames>();
}

// A failed check's replay is judged by the check's rules: the step that
// broke one is marked with its words, the run stops there, and the page's
// outcome says so.
TEST_F(ReportTest, ABrokenRuleIsMarkedWhereItBroke) {
    host::PlayOptions options;
    options.judging = noFrames;
    options.failedCheck = "load-unload";
    options.checkFailure = "2 (frame): no frame may be <drawn>";
    const std::string html = page("ingame on\nframe\nexpect hooks 0\n", options);
    // A broken rule counts as a failure, status 1, and not as a run that could not go on, status
    // 2, although it too ends the run early.
    EXPECT_EQ(status, 1);
    EXPECT_NE(
        html.find(
            "<li class=\"step failed\" id=\"line-2\">\n<p class=\"command\"><span "
            "class=\"line\">2</span><code>frame</code> <span class=\"verdict "
            "failed\">a rule broke here</span> <span class=\"quiet\">no host calls</span></p>\n<p "
            "class=\"message\">no frame may "
            "be &lt;drawn&gt;</p>"),
        std::string::npos)
        << html;
    EXPECT_NE(html.find("<td class=\"outcome-failed\">a rule broke at line 2 (exit status "
                        "1)</td>"),
              std::string::npos);
    // Of three commands the second broke the rule, so one did not run, and the banner uses the
    // singular.
    EXPECT_NE(html.find("<p class=\"banner\">A rule broke at <a href=\"#line-2\">line 2</a>: no "
                        "frame may be &lt;drawn&gt;. The run stopped there, as the check did; 1 "
                        "command after it did not run.</p>"),
              std::string::npos);
    // The failure is also marked by a drawn line that links to the step; its title carries the
    // judge's words, escaped like the rest.
    EXPECT_NE(html.find("<a href=\"#line-2\"><title>line 2: no frame may be &lt;drawn&gt;</title>"
                        "<line class=\"failure\""),
              std::string::npos);
    EXPECT_EQ(html.find("id=\"line-3\""), std::string::npos);
}

// In this process as in a child, the replay's judge is the checks' own.
TEST_F(ReportTest, TheChecksRulesJudgeAReplay) {
    host::PlayOptions options;
    options.judging = host::judgeByRules;
    const std::string html =
        page("frame\n" + loadLine(DRAWING_AT_LOAD_PLUGIN_PATH) + "frame\n", options);
    EXPECT_EQ(status, 1);
    // These words come from the checks' rules, not from this test, so they show that the judge set
    // above was really used.
    EXPECT_NE(html.find("<p class=\"message\">loading registered a drawable</p>"),
              std::string::npos);
    EXPECT_NE(html.find("<td class=\"outcome-failed\">a rule broke at line 2 (exit status "
                        "1)</td>"),
              std::string::npos);
    // Its trace goes on to the page as before.
    EXPECT_NE(html.find("<summary>4 host calls</summary><pre>## descriptor: "), std::string::npos);
    EXPECT_NE(html.find("CVarWrapper::bindTo &quot;overlayplugin_enabled&quot;\n"),
              std::string::npos);
}

// The replay of a failed check that ran to its end still fails: its
// outcome is the check's failure, and it plots what the check measured.
TEST_F(ReportTest, AFailedChecksReplayNeverReadsAsAPass) {
    host::PlayOptions options;
    options.failedCheck = "soak";
    options.checkFailure = "the heap in use grows with the matches";
    host::Chart chart;
    chart.title = "the heap in use after each match";
    chart.rounds = "match";
    // The last of the four rounds, 260, lies above the limit of 240; the three before it lie
    // below.
    chart.lines = {{"heap in use", {200, 210, 230, 260}}};
    chart.limit = 240;
    options.charts = {chart};
    const std::string html = page("ingame on\nexpect hooks 0\n", options);
    // No judge is set and the one expect holds, so play itself returns 0. The page must take its
    // verdict from failedCheck and checkFailure instead.
    EXPECT_EQ(status, 0);
    EXPECT_NE(html.find("<td class=\"outcome-failed\">the check soak failed: the heap in use "
                        "grows with the matches; its replay ran to its end (exit status 0)</td>"),
              std::string::npos)
        << html;
    // The words of a passing run must appear nowhere, not even beside the failure.
    EXPECT_EQ(html.find("every expect held"), std::string::npos);
    // The searches below start from this heading, so a line or caption earlier in the page cannot
    // satisfy them. The section itself stands before the list of steps.
    const std::size_t measured = html.find("<h2>What the check measured</h2>");
    ASSERT_NE(measured, std::string::npos);
    EXPECT_LT(measured, html.find("<ol class=\"steps\">"));
    EXPECT_NE(html.find("<polyline class=\"measure\"", measured), std::string::npos);
    EXPECT_NE(html.find("<line class=\"limit\"", measured), std::string::npos);
    EXPECT_NE(html.find("<figcaption>the heap in use after each match</figcaption>", measured),
              std::string::npos);
}

TEST_F(ReportTest, AStoppedRunShowsWhatRanAndSaysWhatDidNot) {
    // Four commands, of which the second cannot load its file: the stopped step counts as run,
    // giving 2 of 4, and 2 are left.
    const std::string html = page("ingame on\nload /nonexistent.so\nframe\nexpect hooks 0\n");
    EXPECT_NE(html.find("<tr><th>steps</th><td>2 of 4 commands</td></tr>"), std::string::npos);
    // Matched only as far as the file's name, since the reason that follows comes from the
    // system's loader and differs between platforms.
    EXPECT_NE(html.find("<p class=\"banner\">The run stopped at <a href=\"#line-2\">line 2</a>: "
                        "cannot load /nonexistent.so"),
              std::string::npos);
    EXPECT_NE(html.find("2 commands after it did not run.</p>"), std::string::npos);
    EXPECT_EQ(html.find("id=\"line-3\""), std::string::npos);
}

TEST_F(ReportTest, ARefusedScenarioSaysNothingRan) {
    host::Painter painter;
    // Driven by hand, without a host or a scenario file: the refusal is all the report is told
    // before it is written.
    host::Report report(directory.string(), "bad.txt", painter);
    report.scenarioRefused("bad.txt:3: unknown command 'jump'");
    // An empty string means the page was written; otherwise it is the reason it was not. The
    // assertion ends the test here, as there would be no page to read.
    ASSERT_EQ(report.write(2, 0), "");
    const std::string html = readFile(directory / "index.html");
    EXPECT_NE(html.find("<td class=\"outcome-stopped\">could not run (exit status 2)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<p class=\"banner\">Nothing ran: bad.txt:3: unknown command "
                        "&#39;jump&#39;</p>"),
              std::string::npos);
}

TEST_F(ReportTest, ThePluginsChangesAreReadFromItsCalls) {
    // The lines the cases refer to: 1 sets the variable, 2 loads, 3 to 5 set up the game, 6 starts
    // the round, 7 draws, 8 turns the overlay off, 9 draws again and 10 unloads.
    const std::string html = page("cvar overlayplugin_enabled 1\n" + loadLine(KORVANE_PLUGIN_PATH) +
                                  "ingame on\nserver local team 1\nserver local player 0\n"
                                  "event \"Function GameEvent_Soccar_TA.Active.StartRound\"\n"
                                  "frame\ncvar overlayplugin_enabled 0\nframe\nunload\n");
    // Cuts one step out of the page. The id comes after the opening <li class="step, so the search
    // from there finds the next step and not this one. For the last step it finds nothing, and the
    // huge length makes substr run to the end of the page. An unknown line gives an empty string,
    // which fails its case.
    auto entry = [&html](int line) {
        const std::size_t start = html.find("id=\"line-" + std::to_string(line) + "\"");
        if (start == std::string::npos) return std::string();
        return html.substr(start, html.find("<li class=\"step", start) - start);
    };
    struct Case {
        int line;
        std::string change;
    };
    const Case cases[] = {
        {2,
         "<li><span class=\"kind\">console variable registered:</span> "
         "&quot;overlayplugin_enabled&quot;</li>"},
        {2,
         "<li><span class=\"kind\">hooks installed (6):</span> "
         "&quot;Function GameEvent_Soccar_TA.Active.StartRound&quot;, "},
        {6, "<li><span class=\"kind\">drawable registered</span></li>"},
        {6,
         "<li><span class=\"kind\">console variable set:</span> "
         "&quot;cl_rendering_scaleform_disabled&quot; = 1 (the game's HUD hidden)</li>"},
        {7, "<li><span class=\"kind\">drawn:</span> 4 boxes and 4 texts\n<ul class=\"drawn\">\n"},
        // Each box with its texts, in the colours drawn.
        {7,
         "<li>the boost box in <span class=\"rgba\"><i "
         "style=\"background:rgba(127,127,127,0.784)\"></i>127 127 127 200</span>: <q>-1</q> in "
         "<span class=\"rgba\"><i style=\"background:rgba(255,235,130,1.000)\"></i>255 235 130 "
         "255</span></li>"},
        {7,
         "<li>the clock box in <span class=\"rgba\"><i "
         "style=\"background:rgba(0,0,0,0.784)\"></i>0 0 0 200</span>: <q>5:00</q> in <span "
         "class=\"rgba\"><i style=\"background:rgba(255,255,255,1.000)\"></i>255 255 255 "
         "255</span></li>"},
        {7,
         "<li>the left score box in <span class=\"rgba\"><i "
         "style=\"background:rgba(0,0,0,0.784)\"></i>0 0 0 200</span>: <q>0</q> in "},
        {7,
         "<li>the right score box in <span class=\"rgba\"><i "
         "style=\"background:rgba(0,0,0,0.784)\"></i>0 0 0 200</span>: <q>0</q> in "},
        {8, "<li><span class=\"kind\">hooks removed (6):</span> "},
        {8, "<li><span class=\"kind\">drawables removed</span></li>"},
        {8, "&quot;cl_rendering_scaleform_disabled&quot; = 0 (the game's HUD shown)</li>"},
        {9, "<li><span class=\"kind\">drawn:</span> nothing over the game's own view</li>"},
        {10, "<li><span class=\"kind\">log:</span> &quot;"},
    };
    for (const Case& c : cases) {
        // Looked up in the one step's entry, so a change reported under another step fails.
        EXPECT_NE(entry(c.line).find(c.change), std::string::npos)
            << "line " << c.line << ": " << c.change;
    }
}

TEST_F(ReportTest, TheShutdownAfterTheLastCommandHasItsOwnEntry) {
    // Nothing unloads the plugin, so the host does it after the last command, and what the plugin
    // logs then belongs to no line of the scenario.
    const std::string html = page(loadLine(KORVANE_PLUGIN_PATH));
    const std::size_t closing = html.find("<section class=\"closing\">");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_LT(html.find("</ol>"), closing);
    // Searched from the closing section on, as the load step may hold log lines of its own.
    EXPECT_NE(html.find("<li><span class=\"kind\">log:</span> &quot;", closing), std::string::npos);
    EXPECT_NE(html.find("## end of scenario", closing), std::string::npos);
}

TEST_F(ReportTest, EveryFrameHasItsPictureBesideThePage) {
    const std::string html = page("frame\ncanvas 64 32\nframe\ncanvas 0 32\nframe\n");
    EXPECT_NE(html.find("<img src=\"frames/line-1.png\" width=\"1920\" height=\"1080\""),
              std::string::npos);
    EXPECT_NE(html.find("<img src=\"frames/line-3.png\" width=\"64\" height=\"32\""),
              std::string::npos);
    EXPECT_NE(html.find("<p>no picture: the canvas is empty</p>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(directory / "frames" / "line-1.png"));
    EXPECT_TRUE(fs::is_regular_file(directory / "frames" / "line-3.png"));
    EXPECT_FALSE(fs::exists(directory / "frames" / "line-5.png"));
    EXPECT_NE(html.find("<tr><th>frames</th><td>3</td></tr>"), std::string::npos);
}

// Frames that draw the same share one picture, written once and shown at
// the first; the strip at the top links each distinct picture to its step.
TEST_F(ReportTest, IdenticalFramesShareOnePicture) {
    const std::string html =
        page("canvas 64 32\nframe\ncanvas 32 32\nframe\ncanvas 64 32\nframe x.png\n");
    EXPECT_NE(html.find("<p>the same picture as <a href=\"#line-2\">line 2</a>, also written to "
                        "x.png</p>"),
              std::string::npos);
    EXPECT_EQ(html.find("frames/line-6"), std::string::npos);
    EXPECT_FALSE(fs::exists(directory / "frames" / "line-6.png"));
    // A named frame gets its own file in the frames folder even when the report reuses an earlier
    // picture.
    EXPECT_TRUE(fs::is_regular_file(work / "frames" / "x.png"));
    EXPECT_NE(html.find("<tr><th>pictures</th><td>2, each written once"), std::string::npos);
    // The strip shows each frame, the third with the first's picture.
    for (const auto& [line, picture] : {std::pair{"2", "2"}, {"4", "4"}, {"6", "2"}}) {
        const std::string small = std::string("frames/line-") + picture + "-small.png";
        EXPECT_TRUE(fs::is_regular_file(directory / small)) << small;
        const std::size_t card = html.find(std::string("<a class=\"card\" href=\"#line-") + line);
        ASSERT_NE(card, std::string::npos) << line;
        // The first image after the card's opening must be the expected one. Comparing the two
        // positions stops an image of a later card from passing for this card's.
        EXPECT_EQ(html.find("<img src=\"" + small, card), html.find("<img src=\"", card)) << line;
    }
    EXPECT_NE(html.find("<b>x.png</b> line 6"), std::string::npos);
}

// Frames showing the picture before them, and the game's changes between
// them, fold into one entry that says what it holds and lists it.
TEST_F(ReportTest, StepsThatChangeNothingShownFoldIntoOne) {
    const std::string html = page(
        "canvas 64 32\nframe\nframe\nserver local seconds 200\nframe\ncar boost 0.5\nframe\n"
        "event \"Function TAGame.Ball_TA.EventExploded\"\nframe\n");
    EXPECT_NE(
        html.find(
            "<li class=\"fold\" id=\"line-3\" data-steps=\"5\">\n<details><summary>lines 3–7: 3 "
            "frames, the same picture, and the clock and the car change between "
            "them</summary>"),
        std::string::npos);
    EXPECT_NE(html.find("<li><span class=\"line\">4</span><code>server local seconds "
                        "200</code></li>"),
              std::string::npos);
    // Only the fold has an id, that of its first line; the steps inside it are listed without one.
    for (const char* folded : {"4", "5", "6", "7"}) {
        EXPECT_EQ(html.find(std::string("id=\"line-") + folded + "\""), std::string::npos)
            << folded;
    }
    // The event is shown, and a lone frame after it stays a step of its own.
    EXPECT_NE(html.find("<li class=\"step\" id=\"line-8\">"), std::string::npos);
    EXPECT_NE(html.find("<li class=\"step\" id=\"line-9\">"), std::string::npos);
}

// An expect that held between such frames folds with them; one that failed
// stands alone, and the frame after it begins anew.
TEST_F(ReportTest, ExpectsThatHeldFoldAndOneThatFailedStandsAlone) {
    const std::string html = page(
        "canvas 64 32\nframe\nframe\nexpect drawables 0\nframe\nexpect hooks 0\nframe\n"
        "expect hooks 1\nframe\n");
    EXPECT_NE(html.find("<li class=\"fold\" id=\"line-3\" data-steps=\"5\">\n<details><summary>"
                        "lines 3–7: 3 frames, the same picture, 2 expects held</summary>"),
              std::string::npos);
    EXPECT_NE(html.find("<li class=\"step failed\" id=\"line-8\">"), std::string::npos);
    EXPECT_NE(html.find("<li class=\"step\" id=\"line-9\">"), std::string::npos);
    // One of each is counted as one.
    EXPECT_NE(page("canvas 64 32\nframe\nframe\nexpect hooks 0\n")
                  .find("<summary>lines 3–4: 1 frame, the same picture, 1 expect held</summary>"),
              std::string::npos);
}

TEST_F(ReportTest, AFoldListsRunsOfOneCommandAndCountsTheRestPastItsList) {
    std::string scenario = "canvas 8 8\nframe\n";
    // Of the 1,200 turns half add two frames and half one change, which makes 1,800 lines. After
    // the two opening lines they run from 3 to 1,802, and 1,200 of them are frames.
    for (int i = 0; i < 1200; ++i) scenario += i % 2 == 0 ? "frame\nframe\n" : "ingame on\n";
    const std::string html = page(scenario);
    EXPECT_NE(html.find("<summary>lines 3–1,802: 1,200 frames, the same picture, and the game "
                        "changes between them</summary>"),
              std::string::npos);
    // Equal commands in a row share one item with their range and count, so the list's limit
    // applies to runs and not to steps.
    EXPECT_NE(html.find("<li><span class=\"line\">3–4</span><code>frame</code> ×2</li>"),
              std::string::npos);
    // The first 50 runs hold 75 steps: 25 pairs of frames and 25 changes.
    ASSERT_EQ(host::Fold::listedRuns, 50u);
    // 1,800 steps less the 75 listed leave 1,725.
    EXPECT_NE(html.find("<li>and 1,725 steps more, to line 1,802</li>"), std::string::npos);
}

// Past the picture limit a page still shows what a reader must see: named
// frames, the frame before a failed expect, the last frames before a stop;
// and it says how many frames it showed without their picture.
TEST_F(ReportTest, PastTheLimitFramesAReaderMustSeeKeepTheirPictures) {
    host::Painter painter;
    host::Report report(directory.string(), "s.txt", painter);
    const int limit = static_cast<int>(host::Pictures::limit);
    int line = 0;
    const auto step = [&](host::Op op, std::string_view text, std::string_view name = {}) {
        report.stepStarted({++line, op, text, name});
    };
    const auto frame = [&](std::string_view name = {}) {
        step(host::Op::Frame, "frame", name);
        // Numbered by its line, so no two frames draw the same and none can share an earlier
        // picture and escape the limit.
        report.frameDrawn(numberedDrawing(line));
        report.stepEnded({});
    };
    for (int i = 0; i <= limit; ++i) frame();  // the last one left out
    frame("named.png");
    frame();
    // Line limit + 4. The unnamed frame just before it, at limit + 3, was left without a picture
    // when drawn, and gets one only because this expect fails.
    step(host::Op::ExpectHooks, "expect hooks 1");
    report.stepEnded("expected hooks 1, got 0");
    for (int i = 0; i < 4; ++i) frame();
    step(host::Op::Event, "event \"x\"");
    report.stepStopped("the plugin crashed: signal 11 (Segmentation fault)");
    // The stop came at line limit + 9, and the count of commands is one higher, so the report
    // knows of one command that did not run.
    ASSERT_EQ(report.write(2, static_cast<std::size_t>(line) + 1), "");
    const std::string html = readFile(directory / "index.html");

    const auto kept = [&](int at) {
        return fs::is_regular_file(directory / ("frames/line-" + std::to_string(at) + ".png"));
    };
    EXPECT_TRUE(kept(limit));
    EXPECT_FALSE(kept(limit + 1));
    EXPECT_TRUE(kept(limit + 2));  // named
    EXPECT_NE(html.find("also written to named.png"), std::string::npos);
    EXPECT_TRUE(kept(limit + 3));  // before the failed expect
    EXPECT_NE(html.find("<div class=\"last-frames\"><span class=\"kind\">the frame before it:"),
              std::string::npos);
    // The first of the four frames before the stop: only the last three are kept for it.
    EXPECT_FALSE(kept(limit + 5));
    for (int at = limit + 6; at <= limit + 8; ++at) EXPECT_TRUE(kept(at)) << at;  // before the stop
    EXPECT_NE(html.find("<span class=\"kind\">the last frames before the stop:</span>"),
              std::string::npos);
    // The frames past the limit that have no name: limit + 1, limit + 3, and limit + 5 to limit +
    // 8. Four of them do have files, but these are shown at the failed expect and at the stop, not
    // at the frames' own steps.
    EXPECT_NE(html.find("6 frames shown without their pictures"), std::string::npos);
}

// Counts read as English; a step whose trace holds notes alone shows them
// as what the host said, with no list of host calls.
TEST_F(ReportTest, CountsReadAsEnglish) {
    struct Case {
        std::vector<std::string> lines;
        const char* shown;
        const char* hidden;
    };
    const Case cases[] = {
        {{"GameWrapper::RegisterDrawable"}, "<summary>1 host call</summary>", "no host calls"},
        {{"GameWrapper::RegisterDrawable", "GameWrapper::IsInGame -> true"},
         "<summary>2 host calls</summary>",
         "no host calls"},
        {{"## a note"}, "<span class=\"quiet\">no host calls</span>", "<summary>"},
        {{}, "<span class=\"quiet\">no host calls</span>", "<summary>"},
    };
    // Each entry is fed its trace lines directly, without a run. A line that begins with ## is a
    // note and does not count as a host call, so the third case reads like the empty one.
    for (const Case& c : cases) {
        host::StepEntry step;
        step.line = 4;
        step.command = "load";
        for (const std::string& line : c.lines) step.read(line);
        const std::string html = step.markup({}, {});
        EXPECT_NE(html.find(c.shown), std::string::npos) << html;
        EXPECT_EQ(html.find(c.hidden), std::string::npos) << html;
    }
    const std::string html = page("ingame on\n");
    EXPECT_NE(html.find("<tr><th>frames</th><td>none</td></tr>\n<tr><th>pictures</th><td>none</td>"
                        "</tr>\n<tr><th>host calls</th><td>none</td></tr>"),
              std::string::npos);
    EXPECT_NE(page("canvas 8 8\nframe\n")
                  .find("<tr><th>pictures</th><td>1, written once however "
                        "many frames show it</td></tr>"),
              std::string::npos);
    // The style is part of the page, and this rule is matched to the letter, with its line break
    // and indent, so laying it out anew fails the test.
    EXPECT_NE(html.find("table.summary th { text-align: left; font-weight: normal; color: #5b606b; "
                        "padding: 0 1em 0 0;\n                   vertical-align: top; white-space: "
                        "nowrap; }"),
              std::string::npos);
}

TEST_F(ReportTest, OneEntryPerCommandThatRan) {
    const std::string html = page("# a comment\ningame on\n\nframe\nexpect hooks 0\n");
    std::size_t entries = 0;
    // The class is left without its closing quote so that failed and stopped steps count too;
    // folds have another class and would not. Starting one past the last match keeps the loop
    // moving.
    for (std::size_t at = html.find("<li class=\"step"); at != std::string::npos;
         at = html.find("<li class=\"step", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
    EXPECT_NE(html.find("<tr><th>steps</th><td>3</td></tr>"), std::string::npos);
}

TEST_F(ReportTest, APageThatCannotBeWrittenSaysWhy) {
    fs::create_directories(directory.parent_path());
    // A plain file now holds the folder's name, so the folder cannot be made and index.html cannot
    // be opened inside it.
    std::ofstream(directory) << "a file where the folder should be";
    host::Painter painter;
    host::Report report(directory.string(), "s.txt", painter);
    // The failure comes back as text naming the page and the system's reason. Nothing was reported
    // before the write, so the folder is the only thing that can go wrong.
    EXPECT_EQ(report.write(0, 0),
              "cannot write " + directory.string() + "/index.html: Not a directory");
    fs::remove(directory);
}

}  // namespace
