/*
 * Builds the whole report as one string, in a single pass over the results after a first pass that
 * adds up the totals, because the opening tags carry those totals as attributes. Values that vary
 * reach the string either through attribute() or through appendXml(), which share the markup
 * entities and differ in how they write tabs and line breaks. Nothing is written to a file here:
 * the caller gets the text and stores it.
 */
#include "JUnitReport.h"

#include "Escape.h"
#include "Failure.h"

namespace host {

namespace {

// An empty view means the character has no entity here, and what is written is left to
// appendShown. The apostrophe needs none because attribute() puts its values between double
// quotes.
std::string_view markupForm(char32_t code) {
    switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return {};
    }
}

// XML holds these three as they are, the other control characters not at
// all.
std::string_view characterDataForm(char32_t code) {
    switch (code) {
    case '\t': return "\t";
    case '\n': return "\n";
    case '\r': return "\r";
    default: return markupForm(code);
    }
}

// An attribute value would read these three as blanks.
std::string_view attributeForm(char32_t code) {
    switch (code) {
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    default: return markupForm(code);
    }
}

// Not characters: XML cannot hold them either.
bool isNonCharacter(char32_t code) { return code == 0xFFFE || code == 0xFFFF; }

constexpr TextForm characterData = {characterDataForm, isNonCharacter, true};
constexpr TextForm attributeValue = {attributeForm, isNonCharacter, true};

// Starts with a blank, so calls can be chained straight after an element's name. Only the value is
// escaped: the name goes out as it stands and must already be a valid XML name.
std::string attribute(std::string_view name, std::string_view value) {
    std::string out(" ");
    out.append(name).append("=\"");
    appendShown(out, value, attributeValue);
    return out + "\"";
}

std::string seconds(double value) { return secondsText(value, "%.3f"); }

std::string property(std::string_view name, std::string_view value) {
    return "<property" + attribute("name", name) + attribute("value", value) + "/>";
}

}  // namespace

// Adds to what out already holds. For text between tags only: within an attribute its raw line
// breaks would be read as blanks.
void appendXml(std::string& out, std::string_view text) { appendShown(out, text, characterData); }

std::string junitXml(const std::vector<CheckResult>& results, std::uint64_t seed, int strictness,
                     std::string_view plugin, std::string_view error) {
    int failures = 0;
    int skipped = 0;
    double total = 0;
    for (const CheckResult& result : results) {
        // Each comparison adds 0 or 1. A check that could not run but has the verdict Failed
        // counts here, not among the errors.
        failures += result.verdict == CheckResult::Verdict::Failed ||
                    result.verdict == CheckResult::Verdict::TimedOut;
        skipped += result.verdict == CheckResult::Verdict::NotChosen ||
                   result.verdict == CheckResult::Verdict::NotRun;
        total += result.seconds;
    }
    // The error becomes a test case too, so it adds to both tests and errors: with eight checks
    // not run and an error, tests is 9, errors 1, skipped 8 and failures 0.
    const std::size_t errors = error.empty() ? 0 : 1;
    // Used for both the outer element and its only suite, so their totals cannot differ.
    const std::string counts = attribute("tests", std::to_string(results.size() + errors)) +
                               attribute("failures", std::to_string(failures)) +
                               attribute("errors", std::to_string(errors)) +
                               attribute("skipped", std::to_string(skipped)) +
                               attribute("time", seconds(total));
    const std::string seedText = std::to_string(seed);
    // The declaration must be the very first thing in the document, with not even a blank before
    // it.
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
        xml += "      <properties>" + property("seed", seedText) + "</properties>\n";
        switch (result.verdict) {
        case CheckResult::Verdict::Passed: break;
        case CheckResult::Verdict::Failed:
        case CheckResult::Verdict::TimedOut:
            // A timeout is a failure element as well, in step with the count above; only its type
            // tells the two apart.
            xml += "      <failure" + attribute("message", result.headline) +
                   attribute("type", result.verdict == CheckResult::Verdict::TimedOut ? "TIMEOUT"
                                                                                      : "FAIL") +
                   ">";
            appendXml(xml, result.report);
            xml += "</failure>\n";
            break;
        case CheckResult::Verdict::NotChosen:
            xml += "      <skipped" + attribute("message", "not chosen by --check") + "/>\n";
            break;
        case CheckResult::Verdict::NotRun:
            xml += "      <skipped" +
                   attribute("message", "not run: the plugin's library cannot be loaded") + "/>\n";
            break;
        }
        // The headline and report of a pass go out as one text, with a line break between them
        // even when the report is empty.
        if (result.verdict == CheckResult::Verdict::Passed) {
            xml += "      <system-out>";
            appendXml(xml, result.headline + "\n" + result.report);
            xml += "</system-out>\n";
        }
        xml += "    </testcase>\n";
    }
    // The same condition that set errors to 1, so the totals match the cases written. Its time of
    // 0 leaves the sum of the checks' seconds true.
    if (!error.empty()) {
        xml += "    <testcase" + attribute("name", "plugin-library") +
               attribute("classname", "validate") + attribute("time", seconds(0)) + ">\n";
        xml += "      <error" + attribute("message", error) + "/>\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace host
