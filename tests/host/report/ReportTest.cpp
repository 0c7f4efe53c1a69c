// The report page: hostile texts come out as text, verdicts are marked, the
// plugin's changes are read from its calls, pictures land beside the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Play.h"
#include "Report.h"
#include "TestTexts.h"

namespace fs = std::filesystem;

namespace {

class ReportTest : public ::testing::Test {
protected:
    ReportTest()
        : directory(fs::temp_directory_path() / ("korvane-report-" + testName())),
          work(directory.string() + "-work") {
        fs::remove_all(directory);
        fs::remove_all(work);
        fs::create_directories(work);
    }
    ~ReportTest() override {
        fs::remove_all(directory);
        fs::remove_all(work);
    }

    static std::string testName() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        return name;
    }

    // Plays the scenario as korvane-host does, with a report, and returns
    // the page.
    std::string page(const std::string& scenario) {
        std::ofstream(work / "s.txt", std::ios::binary) << scenario;
        host::PlayOptions options;
        options.scenarioPath = (work / "s.txt").string();
        options.framesDirectory = (work / "frames").string();
        options.reportDirectory = directory.string();
        options.inProcess = true;
        status = host::play(options);
        return readFile(directory / "index.html");
    }

    fs::path directory;  // the report's
    fs::path work;       // the scenario and its frames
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
        const std::string html = page(c.line + "\n");
        EXPECT_NE(html.find(c.shown), std::string::npos) << c.line;
        EXPECT_EQ(html.find(c.hidden), std::string::npos) << c.line;
    }
}

TEST_F(ReportTest, PluginTextsInTheTraceShowEscaped) {
    // The plugin's own trace lines pass through the page too: a registered
    // variable's name comes back in an expect message and the folded calls.
    const std::string html = page(loadLine(KORVANE_PLUGIN_PATH) +
                                  "expect cvar overlayplugin_enabled \"<b>&\"\nunload\n");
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

TEST_F(ReportTest, AStoppedRunShowsWhatRanAndSaysWhatDidNot) {
    const std::string html = page("ingame on\nload /nonexistent.so\nframe\nexpect hooks 0\n");
    EXPECT_NE(html.find("<tr><th>steps</th><td>2 of 4 commands</td></tr>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"banner\">The run stopped at <a href=\"#line-2\">line 2</a>: "
                        "cannot load /nonexistent.so"),
              std::string::npos);
    EXPECT_NE(html.find("2 commands after it did not run.</p>"), std::string::npos);
    EXPECT_EQ(html.find("id=\"line-3\""), std::string::npos);
}

TEST_F(ReportTest, ARefusedScenarioSaysNothingRan) {
    host::Report report(directory.string(), "bad.txt");
    report.scenarioRefused("bad.txt:3: unknown command 'jump'");
    ASSERT_EQ(report.write(2, 0), "");
    const std::string html = readFile(directory / "index.html");
    EXPECT_NE(html.find("<td class=\"outcome-stopped\">could not run (exit status 2)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<p class=\"banner\">Nothing ran: bad.txt:3: unknown command "
                        "&#39;jump&#39;</p>"),
              std::string::npos);
}

TEST_F(ReportTest, ThePluginsChangesAreReadFromItsCalls) {
    const std::string html = page("cvar overlayplugin_enabled 1\n" + loadLine(KORVANE_PLUGIN_PATH) +
                                  "ingame on\nserver local team 1\nserver local player 0\n"
                                  "event \"Function GameEvent_Soccar_TA.Active.StartRound\"\n"
                                  "frame\ncvar overlayplugin_enabled 0\nframe\nunload\n");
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
        {7, "<li><span class=\"kind\">drawn:</span> 4 boxes and 4 texts</li>"},
        {8, "<li><span class=\"kind\">hooks removed (6):</span> "},
        {8, "<li><span class=\"kind\">drawables removed</span></li>"},
        {8, "&quot;cl_rendering_scaleform_disabled&quot; = 0 (the game's HUD shown)</li>"},
        {9, "<li><span class=\"kind\">drawn:</span> nothing over the game's own view</li>"},
        {10, "<li><span class=\"kind\">log:</span> &quot;"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(entry(c.line).find(c.change), std::string::npos)
            << "line " << c.line << ": " << c.change;
    }
}

TEST_F(ReportTest, TheShutdownAfterTheLastCommandHasItsOwnEntry) {
    const std::string html = page(loadLine(KORVANE_PLUGIN_PATH));
    const std::size_t closing = html.find("<section class=\"closing\">");
    ASSERT_NE(closing, std::string::npos);
    EXPECT_LT(html.find("</ol>"), closing);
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

TEST_F(ReportTest, OneEntryPerCommandThatRan) {
    const std::string html = page("# a comment\ningame on\n\nframe\nexpect hooks 0\n");
    std::size_t entries = 0;
    for (std::size_t at = html.find("<li class=\"step"); at != std::string::npos;
         at = html.find("<li class=\"step", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 3u);
    EXPECT_NE(html.find("<tr><th>steps</th><td>3</td></tr>"), std::string::npos);
}

TEST_F(ReportTest, APageThatCannotBeWrittenSaysWhy) {
    fs::create_directories(directory.parent_path());
    std::ofstream(directory) << "a file where the folder should be";
    host::Report report(directory.string(), "s.txt");
    EXPECT_EQ(report.write(0, 0),
              "cannot write " + directory.string() + "/index.html: Not a directory");
    fs::remove(directory);
}

}  // namespace
