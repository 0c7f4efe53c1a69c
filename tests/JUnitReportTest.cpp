// The validator's JUnit file: counts, one case per check, and any text made
// fit for XML.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JUnitReport.h"

using host::CheckResult;

namespace {

// The time is fixed at 1.5 seconds, so expected totals are multiples of it.
CheckResult result(const char* name, CheckResult::Verdict verdict, std::string headline,
                   std::string report) {
    return {name, verdict, 1.5, std::move(headline), std::move(report)};
}

// A failed check's report becomes the body of its failure element, which lets a test look at how
// body text is escaped.
std::string xmlOfReport(const std::string& report) {
    return host::junitXml({result("a", CheckResult::Verdict::Failed, "FAIL a", report)}, 1, 1, "p");
}

}  // namespace

TEST(JUnitReport, CountsAndCases) {
    // Keeps its default verdict and time, which is how a check that was not chosen looks to the
    // writer.
    CheckResult notChosen;
    notChosen.name = "skipped-one";
    const std::string xml = host::junitXml(
        {result("load-unload", CheckResult::Verdict::Passed, "PASS load-unload seed 7 1.50 s",
                "  figures\n"),
         result("soak", CheckResult::Verdict::TimedOut, "TIMEOUT soak seed 7 after 1.5 s", "why"),
         result("crash", CheckResult::Verdict::Failed, "FAIL crash seed 7 1.50 s", "signal"),
         notChosen},
        7, 3, "/a/libp.so");
    // The timeout counts as a failure beside the failed check, and errors stays 0. Three checks of
    // 1.5 s and one that never ran make 4.500.
    EXPECT_NE(xml.find("<testsuite name=\"validate\" tests=\"4\" failures=\"2\" errors=\"0\" "
                       "skipped=\"1\" time=\"4.500\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<property name=\"seed\" value=\"7\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"strictness\" value=\"3\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"plugin\" value=\"/a/libp.so\"/>"), std::string::npos);
    // A passed check has its headline and report joined by a line break in one element; the
    // failures below split them into attribute and body.
    EXPECT_NE(xml.find("<system-out>PASS load-unload seed 7 1.50 s\n  figures\n</system-out>"),
              std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"TIMEOUT soak seed 7 after 1.5 s\" type=\"TIMEOUT\">why"
                       "</failure>"),
              std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"FAIL crash seed 7 1.50 s\" type=\"FAIL\">signal"),
              std::string::npos);
    // Even a skipped case carries the run's seed.
    EXPECT_NE(xml.find("<testcase name=\"skipped-one\" classname=\"validate\" time=\"0.000\">\n"
                       "      <properties><property name=\"seed\" value=\"7\"/></properties>\n"
                       "      <skipped message=\"not chosen by --check\"/>"),
              std::string::npos);
}

TEST(JUnitReport, TextFitForXml) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"<&>\"", "&lt;&amp;&gt;&quot;"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("nul \0 end", 9), "nul \\u0000 end"},
        {"\x01\x1f\x7f", "\\u0001\\u001F\x7f"},
        {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"cut \xc3", "cut \\xC3"},
        {"\xe2\x82 short", "\\xE2\\x82 short"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xF4\\x90\\x80\\x80"},
        {"not characters \xef\xbf\xbe\xef\xbf\xbf", "not characters \\uFFFE\\uFFFF"},
    };
    for (const Case& c : cases) {
        const std::string xml = xmlOfReport(c.text);
        // Matching from the opening tag's end to the closing tag proves that nothing was added or
        // lost around the text.
        EXPECT_NE(xml.find("type=\"FAIL\">" + c.written + "</failure>"), std::string::npos)
            << c.written << "\n"
            << xml;
    }
}

TEST(JUnitReport, AttributesKeepLineBreaksAndTabs) {
    const std::string xml = host::junitXml(
        {result("a", CheckResult::Verdict::Failed, "one\ttwo\nthree\"<", "")}, 1, 1, "p");
    // An XML parser turns a raw tab or line break in an attribute into a space, so both must be
    // written as character references here, though body text keeps them raw.
    EXPECT_NE(xml.find("message=\"one&#9;two&#10;three&quot;&lt;\""), std::string::npos) << xml;
}
