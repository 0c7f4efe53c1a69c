/*
 * Escapes text for HTML by handing appendShown a set of rules, htmlText, whose htmlForm picks a
 * character's replacement; both public functions go through it.
 */
#include "HtmlEscape.h"

#include "Escape.h"

namespace host {

namespace {

std::string_view htmlForm(char32_t code) {
    switch (code) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    // Only characters without an entity above get the trace's form, so a quote never does.
    default: return traceShortForm(code);
    }
}

// U+007F and U+0080 to U+009F: control characters too.
bool isDeleteOrC1Control(char32_t code) { return code >= 0x7F && code <= 0x9F; }

constexpr TextForm htmlText = {htmlForm, isDeleteOrC1Control, true};

}  // namespace

void appendEscaped(std::string& html, std::string_view text) { appendShown(html, text, htmlText); }

std::string escapeHtml(std::string_view text) {
    std::string html;
    appendEscaped(html, text);
    return html;
}

}  // namespace host
