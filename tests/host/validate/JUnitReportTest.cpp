// The validator's JUnit file: counts, one case per check, and any text made
// fit for XML.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JUnitReport.h"

using host::CheckResult;

namespace {

// The duration is fixed at 1.5 seconds, so a suite's total time depends only on how many of these
// results it holds. The values fill CheckResult by position, so a change in the order of its
// fields must be followed here.
CheckResult result(const char* name, CheckResult::Verdict verdict, std::string headline,
                   std::string report) {
    return {name, verdict, 1.5, std::move(headline), std::move(report)};
}

}  // namespace

TEST(JUnitReport, CountsAndCases) {
    // Only the name is set: the default verdict has to come out as skipped and the default
    // duration as 0.000.
    CheckResult notChosen;
    notChosen.name = "skipped-one";
    const std::string xml = host::junitXml(
        {result("load-unload", CheckResult::Verdict::Passed, "PASS load-unload seed 7 1.50 s",
                "  figures\n"),
         result("soak", CheckResult::Verdict::TimedOut, "TIMEOUT soak seed 7 after 1.5 s", "why"),
         result("crash", CheckResult::Verdict::Failed, "FAIL crash seed 7 1.50 s", "signal"),
         notChosen},
        7, 3, "/a/libp.so");
    // The timeout counts as a failure beside the failed check, which makes 2, and the skipped
    // check is still one of the 4 tests. The time is 3 x 1.5 s, since the skipped one adds
    // nothing.
    EXPECT_NE(xml.find("<testsuite name=\"validate\" tests=\"4\" failures=\"2\" errors=\"0\" "
                       "skipped=\"1\" time=\"4.500\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<property name=\"seed\" value=\"7\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"strictness\" value=\"3\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"plugin\" value=\"/a/libp.so\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<system-out>PASS load-unload seed 7 1.50 s\n  figures\n</system-out>"),
              std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"TIMEOUT soak seed 7 after 1.5 s\" type=\"TIMEOUT\">why"
                       "</failure>"),
              std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"FAIL crash seed 7 1.50 s\" type=\"FAIL\">signal"),
              std::string::npos);
    EXPECT_NE(xml.find("<testcase name=\"skipped-one\" classname=\"validate\" time=\"0.000\">\n"
                       "      <properties><property name=\"seed\" value=\"7\"/></properties>\n"
                       "      <skipped message=\"not chosen by --check\"/>"),
              std::string::npos);
}

// U+202E and U+2066 are bidirectional controls that would reorder the text on display, and U+0001
// is not allowed in XML 1.0, so they come out as visible escapes. The byte FF never occurs in
// valid UTF-8 and is written as a byte.
TEST(JUnitReport, TextsAreFitForXml) {
    const std::string xml = host::junitXml(
        {result("a", CheckResult::Verdict::Failed, "FAIL \xe2\x80\xae<", "why \xe2\x80\xae\x01<"),
         result("b", CheckResult::Verdict::Passed, "PASS \xe2\x80\xae", "\xff")},
        1, 1, "p\xe2\x81\xa6");
    EXPECT_NE(
        xml.find("message=\"FAIL \\u202e&lt;\" type=\"FAIL\">why \\u202e\\u0001&lt;</failure>"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<system-out>PASS \\u202e\n\\xFF</system-out>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("value=\"p\\u2066\""), std::string::npos) << xml;
}

// An XML parser turns a literal tab or line break in an attribute into a space, so both must be
// written as character references.
TEST(JUnitReport, AttributesKeepLineBreaksAndTabs) {
    const std::string xml = host::junitXml(
        {result("a", CheckResult::Verdict::Failed, "one\ttwo\nthree\"<", "")}, 1, 1, "p");
    EXPECT_NE(xml.find("message=\"one&#9;two&#10;three&quot;&lt;\""), std::string::npos) << xml;
}
