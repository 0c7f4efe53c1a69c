/*
 * Builds a JUnit XML report in memory from a list of check results. A first pass adds up the
 * verdicts and times, because the totals belong in the opening tags; a second writes one test case
 * per result. Text from outside goes through appendXml, which escapes markup and spells out what
 * XML cannot hold.
 */
#include "JUnitReport.h"

#include <cstdio>

#include "Utf8.h"

namespace host {

namespace {

// The format must consume exactly one unsigned value. The formats used here give at most six
// characters, well within the buffer.
void appendEscape(std::string& out, const char* format, unsigned value) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

// Text as XML character data, or as an attribute value (where line breaks
// and tabs are kept as references).
void appendXml(std::string& out, std::string_view text, bool attribute) {
    // Each pass removes at least one byte, either a bad one or a whole decoded character, so the
    // loop ends for any input.
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, code);
        if (length == 0) {
            // A byte that starts no valid sequence is written as visible text and decoding resumes
            // at the next byte. The cast to unsigned char prevents sign extension: 0xFF gives
            // \xFF, not eight digits.
            appendEscape(out, "\\x%02X", static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
            continue;
        }
        const bool whitespace = code == '\t' || code == '\n' || code == '\r';
        if (code == '&') {
            out += "&amp;";
        } else if (code == '<') {
            out += "&lt;";
        } else if (code == '>') {
            out += "&gt;";
        } else if (code == '"') {
            out += "&quot;";
        } else if (whitespace && attribute) {
            // A parser would turn a raw line break in an attribute into a space. As a numeric
            // reference, 10 for a line feed, it survives.
            appendEscape(out, "&#%u;", code);
        } else if ((code < 0x20 && !whitespace) || code == 0xFFFE || code == 0xFFFF) {
            appendEscape(out, "\\u%04X", code);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

// The leading blank lets callers join attributes directly after a tag name. Only the value is
// escaped, so the name must already be valid XML.
std::string attribute(std::string_view name, std::string_view value) {
    std::string out = " " + std::string(name) + "=\"";
    appendXml(out, value, true);
    return out + "\"";
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string property(std::string_view name, std::string_view value) {
    return "<property" + attribute("name", name) + attribute("value", value) + "/>";
}

}  // namespace

std::string junitXml(const std::vector<CheckResult>& results, std::uint64_t seed, int strictness,
                     std::string_view plugin) {
    int failures = 0;
    int skipped = 0;
    double total = 0;
    for (const CheckResult& result : results) {
        // Each comparison adds 0 or 1. Five results with one failed, one timed out and one not
        // chosen give 5 tests, 2 failures and 1 skipped.
        failures += result.verdict == CheckResult::Verdict::Failed ||
                    result.verdict == CheckResult::Verdict::TimedOut;
        skipped += result.verdict == CheckResult::Verdict::NotChosen;
        total += result.seconds;
    }
    // Used for both the outer and the inner element, as there is only one suite and their totals
    // are equal.
    const std::string counts =
        attribute("tests", std::to_string(results.size())) +
        attribute("failures", std::to_string(failures)) + attribute("errors", "0") +
        attribute("skipped", std::to_string(skipped)) + attribute("time", seconds(total));
    const std::string seedText = std::to_string(seed);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites" + attribute("name", "korvane-host --validate") + counts + ">\n";
    xml += "  <testsuite" + attribute("name", "validate") + counts + ">\n";
    xml += "    <properties>\n";
    xml += "      " + property("seed", seedText) + "\n";
    xml += "      " + property("strictness", std::to_string(strictness)) + "\n";
    xml += "      " + property("plugin", plugin) + "\n";
    xml += "    </properties>\n";
    for (const CheckResult& result : results) {
        xml += "    <testcase" + attribute("name", result.name) +
               attribute("classname", "validate") + attribute("time", seconds(result.seconds)) +
               ">\n";
        // The seed is repeated in each case, so a single result still says how to reproduce it.
        xml += "      <properties>" + property("seed", seedText) + "</properties>\n";
        switch (result.verdict) {
        case CheckResult::Verdict::Passed: break;
        case CheckResult::Verdict::Failed:
        case CheckResult::Verdict::TimedOut:
            xml += "      <failure" + attribute("message", result.headline) +
                   attribute("type", result.verdict == CheckResult::Verdict::TimedOut ? "TIMEOUT"
                                                                                      : "FAIL") +
                   ">";
            // Here the report is element content, so its line breaks stay as they are, unlike
            // those in the message attribute.
            appendXml(xml, result.report, false);
            xml += "</failure>\n";
            break;
        case CheckResult::Verdict::NotChosen:
            xml += "      <skipped" + attribute("message", "not chosen by --check") + "/>\n";
            break;
        }
        // Passed checks put their headline and report here; failed ones already carry both in the
        // failure element.
        if (result.verdict == CheckResult::Verdict::Passed) {
            xml += "      <system-out>";
            appendXml(xml, result.headline + "\n" + result.report, false);
            xml += "</system-out>\n";
        }
        xml += "    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace host
