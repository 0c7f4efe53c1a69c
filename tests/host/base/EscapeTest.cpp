// Every place that shows a text from a scenario or a plugin: the report
// page (HTML), the JUnit file (XML), a message, a path in a message. Each
// shows markup and quotes its own way, none lets a character reorder or hide
// what is around the text.

#include <gtest/gtest.h>

#include <string>

#include "Escape.h"
#include "HtmlEscape.h"
#include "JUnitReport.h"
#include "TestTexts.h"

namespace {

std::string xmlOf(std::string_view text) {
    std::string xml;
    host::appendXml(xml, text);
    return xml;
}

const std::string x77(77, 'x');
const std::string x78(78, 'x');
const std::string x79(79, 'x');
const std::string x80(80, 'x');

// A text as each place shows it.
struct Row {
    std::string text;
    std::string html;
    std::string xml;
    std::string message;
    std::string path;
};

// A text that every place shows as it is, a message in quotes.
Row kept(const std::string& text) { return {text, text, text, "\"" + text + "\"", text}; }

TEST(Escape, EachPlaceShowsTextsAsText) {
    const Row rows[] = {
        // Markup and quotes
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
         "&lt;script&gt;alert(1)&lt;/script&gt;", "\"<script>alert(1)</script>\"",
         "<script>alert(1)</script>"},
        {"\"double\" 'single'", "&quot;double&quot; &#39;single&#39;",
         "&quot;double&quot; 'single'", "\"\\\"double\\\" 'single'\"", "\"double\" 'single'"},
        {"<&>\"", "&lt;&amp;&gt;&quot;", "&lt;&amp;&gt;&quot;", "\"<&>\\\"\"", "<&>\""},
        {"&lt; is already text", "&amp;lt; is already text", "&amp;lt; is already text",
         "\"&lt; is already text\"", "&lt; is already text"},
        {"back\\slash", "back\\slash", "back\\slash", "\"back\\\\slash\"", "back\\slash"},
        {repeat("<", 100000), repeat("&lt;", 100000), repeat("&lt;", 100000),
         "\"" + repeat("<", 80) + "\"...", repeat("<", 80) + "..."},
        // Control characters
        {std::string("a\0b", 3), "a\\u0000b", "a\\u0000b", "\"a\\u0000b\"", "a\\u0000b"},
        {std::string("nul \0 end", 9), "nul \\u0000 end", "nul \\u0000 end", "\"nul \\u0000 end\"",
         "nul \\u0000 end"},
        {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f", "\\u0001\\u001f\x7f", "\"\\u0001\\u001f\x7f\"",
         "\\u0001\\u001f\x7f"},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t", "\\u0008\\u000c\n\r\t", "\"\\b\\f\\n\\r\\t\"",
         "\\b\\f\\n\\r\\t"},
        {"tab\tline\nreturn\r", "tab\\tline\\nreturn\\r", "tab\tline\nreturn\r",
         "\"tab\\tline\\nreturn\\r\"", "tab\\tline\\nreturn\\r"},
        {"\xc2\x80 \xc2\x85 \xc2\x9f", "\\u0080 \\u0085 \\u009f", "\xc2\x80 \xc2\x85 \xc2\x9f",
         "\"\xc2\x80 \xc2\x85 \xc2\x9f\"", "\xc2\x80 \xc2\x85 \xc2\x9f"},
        // Bidirectional and invisible format characters
        {"a\xe2\x80\xaez", "a\\u202ez", "a\\u202ez", "\"a\\u202ez\"", "a\\u202ez"},
        {"\xe2\x80\xaa|\xe2\x80\xab|\xe2\x80\xac|\xe2\x80\xad", "\\u202a|\\u202b|\\u202c|\\u202d",
         "\\u202a|\\u202b|\\u202c|\\u202d", "\"\\u202a|\\u202b|\\u202c|\\u202d\"",
         "\\u202a|\\u202b|\\u202c|\\u202d"},
        {"\xe2\x81\xa6|\xe2\x81\xa7|\xe2\x81\xa8|\xe2\x81\xa9", "\\u2066|\\u2067|\\u2068|\\u2069",
         "\\u2066|\\u2067|\\u2068|\\u2069", "\"\\u2066|\\u2067|\\u2068|\\u2069\"",
         "\\u2066|\\u2067|\\u2068|\\u2069"},
        {"\xe2\x80\x8e|\xe2\x80\x8f|\xd8\x9c", "\\u200e|\\u200f|\\u061c", "\\u200e|\\u200f|\\u061c",
         "\"\\u200e|\\u200f|\\u061c\"", "\\u200e|\\u200f|\\u061c"},
        {"<\xe2\x80\xae>", "&lt;\\u202e&gt;", "&lt;\\u202e&gt;", "\"<\\u202e>\"", "<\\u202e>"},
        // Their neighbours, which do not reorder anything: U+061B, U+200D
        // (joining an emoji), U+2010, U+2029, U+202F.
        kept("\xd8\x9b \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb \xe2\x80\x90 \xe2\x80\xa9 "
             "\xe2\x80\xaf"),
        // U+2065 and U+206A, either side of the isolates.
        kept("\xe2\x81\xa5 \xe2\x81\xaa"),
        // Valid text beyond ASCII: U+00A0, é, €, emoji
        kept("\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"),
        kept("\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"),
        // Each length's first and last code points, either side of the
        // surrogates, and a lead byte whose low bits all count: U+00C4 (Ä,
        // never U+0084), U+07FF, U+0800, U+D7FF, U+E000, U+10000, U+40000,
        // U+10FFFF
        kept("\xc3\x84 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xf0\x90\x80\x80 "
             "\xf1\x80\x80\x80 \xf4\x8f\xbf\xbf"),
        // Not characters: XML cannot hold them
        {"not characters \xef\xbf\xbe\xef\xbf\xbf", "not characters \xef\xbf\xbe\xef\xbf\xbf",
         "not characters \\ufffe\\uffff", "\"not characters \xef\xbf\xbe\xef\xbf\xbf\"",
         "not characters \xef\xbf\xbe\xef\xbf\xbf"},
        // Not UTF-8: a message shows the bytes as they are
        {"\xff", "\\xFF", "\\xFF", "\"\xff\"", "\xff"},
        {"\xff\xfe", "\\xFF\\xFE", "\\xFF\\xFE", "\"\xff\xfe\"", "\xff\xfe"},
        {"stray \x80", "stray \\x80", "stray \\x80", "\"stray \x80\"", "stray \x80"},
        {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF", "\"\xc0\xaf\"", "\xc0\xaf"},  // overlong '/'
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xC0\\xAF \\xE0\\x80\\xAF",
         "overlong \\xC0\\xAF \\xE0\\x80\\xAF", "\"overlong \xc0\xaf \xe0\x80\xaf\"",
         "overlong \xc0\xaf \xe0\x80\xaf"},
        {"overlong \xe0\x9f\xbf \xf0\x8f\xbf\xbf", "overlong \\xE0\\x9F\\xBF \\xF0\\x8F\\xBF\\xBF",
         "overlong \\xE0\\x9F\\xBF \\xF0\\x8F\\xBF\\xBF",
         "\"overlong \xe0\x9f\xbf \xf0\x8f\xbf\xbf\"",
         "overlong \xe0\x9f\xbf \xf0\x8f\xbf\xbf"},  // U+07FF and U+FFFF one byte too long
        {"surrogate \xed\xbf\xbf", "surrogate \\xED\\xBF\\xBF", "surrogate \\xED\\xBF\\xBF",
         "\"surrogate \xed\xbf\xbf\"", "surrogate \xed\xbf\xbf"},  // the last one, U+DFFF
        {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80", "surrogate \\xED\\xA0\\x80",
         "\"surrogate \xed\xa0\x80\"", "surrogate \xed\xa0\x80"},
        {"beyond \xf4\x90\x80\x80", "beyond \\xF4\\x90\\x80\\x80", "beyond \\xF4\\x90\\x80\\x80",
         "\"beyond \xf4\x90\x80\x80\"", "beyond \xf4\x90\x80\x80"},
        {"\xc1\xbf", "\\xC1\\xBF", "\\xC1\\xBF", "\"\xc1\xbf\"", "\xc1\xbf"},  // never a lead byte
        {"\xf0\x80\x80\xaf", "\\xF0\\x80\\x80\\xAF", "\\xF0\\x80\\x80\\xAF", "\"\xf0\x80\x80\xaf\"",
         "\xf0\x80\x80\xaf"},  // overlong in four bytes
        {"\xf5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", "\\xF5\\x80\\x80\\x80", "\"\xf5\x80\x80\x80\"",
         "\xf5\x80\x80\x80"},  // a lead byte past U+10FFFF
        {"\xf8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80", "\\xF8\\x88\\x80\\x80\\x80",
         "\"\xf8\x88\x80\x80\x80\"", "\xf8\x88\x80\x80\x80"},  // the old five-byte form
        {"cut \xc3", "cut \\xC3", "cut \\xC3", "\"cut \xc3\"", "cut \xc3"},
        {"\xe2\x82", "\\xE2\\x82", "\\xE2\\x82", "\"\xe2\x82\"", "\xe2\x82"},
        {"\xe2\x82 short", "\\xE2\\x82 short", "\\xE2\\x82 short", "\"\xe2\x82 short\"",
         "\xe2\x82 short"},
        {"\xe2\x82<", "\\xE2\\x82&lt;", "\\xE2\\x82&lt;", "\"\xe2\x82<\"", "\xe2\x82<"},
        {"\xe2\x80\xe2\x80\xae", "\\xE2\\x80\\u202e", "\\xE2\\x80\\u202e", "\"\xe2\x80\\u202e\"",
         "\xe2\x80\\u202e"},
        // A message cuts after 80 bytes of the text, never inside a character
        kept(x80),
        {x80 + "y", x80 + "y", x80 + "y", "\"" + x80 + "\"...", x80 + "..."},
        {x79 + "\xc3\xa9\xc3\xa9", x79 + "\xc3\xa9\xc3\xa9", x79 + "\xc3\xa9\xc3\xa9",
         "\"" + x79 + "\"...", x79 + "..."},
        {x77 + "\xf0\x9f\x98\x80", x77 + "\xf0\x9f\x98\x80", x77 + "\xf0\x9f\x98\x80",
         "\"" + x77 + "\"...", x77 + "..."},
        {x78 + "\xe2\x80\xaey", x78 + "\\u202ey", x78 + "\\u202ey", "\"" + x78 + "\"...",
         x78 + "..."},
        {x77 + "\xe2\x80\xaey", x77 + "\\u202ey", x77 + "\\u202ey", "\"" + x77 + "\\u202e\"...",
         x77 + "\\u202e..."},
        {x79 + "\x80\x80", x79 + "\\x80\\x80", x79 + "\\x80\\x80", "\"" + x79 + "\x80\"...",
         x79 + "\x80..."},
    };
    for (const Row& row : rows) {
        const std::string text = ::testing::PrintToString(row.text);
        EXPECT_EQ(host::escapeHtml(row.text), row.html) << "html of " << text;
        EXPECT_EQ(xmlOf(row.text), row.xml) << "xml of " << text;
        EXPECT_EQ(host::echoed(row.text), row.message) << "message of " << text;
        EXPECT_EQ(host::echoedPath(row.text), row.path) << "path of " << text;
    }
}

}  // namespace
