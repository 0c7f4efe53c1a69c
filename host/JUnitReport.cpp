#include "JUnitReport.h"

#include <cstdio>

namespace host {

namespace {

// The length of the UTF-8 sequence at the start of text and its code point,
// or 0 when it is not a valid one (overlong, a surrogate, beyond U+10FFFF,
// cut short).
std::size_t decodeUtf8(std::string_view text, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    if (first < 0x80) {
        code = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, format, value);
    out += escaped;
}

// Text as XML character data, or as an attribute value (where line breaks
// and tabs are kept as references).
void appendXml(std::string& out, std::string_view text, bool attribute) {
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = decodeUtf8(text, code);
        if (length == 0) {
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
            appendEscape(out, "&#%u;", code);
        } else if ((code < 0x20 && !whitespace) || code == 0xFFFE || code == 0xFFFF) {
            appendEscape(out, "\\u%04X", code);
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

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
        failures += result.verdict == CheckResult::Verdict::Failed ||
                    result.verdict == CheckResult::Verdict::TimedOut;
        skipped += result.verdict == CheckResult::Verdict::NotChosen;
        total += result.seconds;
    }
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
        xml += "      <properties>" + property("seed", seedText) + "</properties>\n";
        switch (result.verdict) {
        case CheckResult::Verdict::Passed: break;
        case CheckResult::Verdict::Failed:
        case CheckResult::Verdict::TimedOut:
            xml += "      <failure" + attribute("message", result.headline) +
                   attribute("type", result.verdict == CheckResult::Verdict::TimedOut ? "TIMEOUT"
                                                                                      : "FAIL") +
                   ">";
            appendXml(xml, result.report, false);
            xml += "</failure>\n";
            break;
        case CheckResult::Verdict::NotChosen:
            xml += "      <skipped" + attribute("message", "not chosen by --check") + "/>\n";
            break;
        }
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
