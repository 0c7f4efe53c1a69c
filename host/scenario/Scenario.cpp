/*
 * Turns a scenario's text into Commands, one line at a time. CommandReader::next cuts off a line,
 * tokenize splits it into words, and parseCommand looks up the first word in commandForms, whose
 * parser takes the rest through an Arguments. The helpers report errors as std::invalid_argument
 * without a place; next catches these and throws ScenarioError with the file name and line number.
 * parseScenario and countCommands drive the same reader, so either one stops at the first
 * malformed line. The reader holds a view of the source, which must outlive it.
 */
#include "Scenario.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "Escape.h"
#include "File.h"
#include "Utf8.h"

// Index
// - Tokens: blanks, comments, bare words and JSON strings
// - Texts in messages and frame names: echoes, UTF-8, what Windows reads as a device
// - Arguments: numbers, words, on and off
// - Commands: one line's words to a Command
// - The scenario: all lines, read from a file of bounded size

namespace host {

// ---------------------------------------------------------------------------------------------
// Tokens

namespace {

// A carriage return before the newline, a vertical tab or a form feed is a
// blank like any other.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words are decoded, while written keeps quotes, escapes and inner blanks as they stood. It is
// a view into the line given to tokenize, and empty when the line holds no token.
struct Tokens {
    std::vector<std::string> words;
    std::string_view written;  // from the first token to the end of the last
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Does not check its argument: readUnicodeEscape passes on neither a lone surrogate nor a value
// above 0x10FFFF. As an example, 0xE9 takes the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The four hex digits at line[at].
std::uint32_t hex4(std::string_view line, std::size_t at) {
    // Tested before the loop, which indexes the line without a check of its own.
    if (at + 4 > line.size()) throw std::invalid_argument("incomplete \\u escape");
    std::uint32_t code = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
        const int digit = hexDigit(line[k]);
        if (digit < 0) throw std::invalid_argument("bad \\u escape");
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return code;
}

// The code point of the \u escape whose digits start at line[i], a
// surrogate pair taken whole; i ends past it.
std::uint32_t readUnicodeEscape(std::string_view line, std::size_t& i) {
    std::uint32_t code = hex4(line, i);
    i += 4;
    // A low surrogate means something only after a high one, so it cannot come first.
    if (code >= 0xDC00 && code <= 0xDFFF) {
        throw std::invalid_argument("unpaired surrogate in \\u escape");
    }
    if (code < 0xD800 || code > 0xDBFF) return code;
    // A high surrogate needs a second escape right behind it; i now stands just past the first
    // one's digits, where its backslash must be.
    if (i + 1 >= line.size() || line[i] != '\\' || line[i + 1] != 'u') {
        throw std::invalid_argument("unpaired surrogate in \\u escape");
    }
    const std::uint32_t low = hex4(line, i + 2);
    if (low < 0xDC00 || low > 0xDFFF) {
        throw std::invalid_argument("unpaired surrogate in \\u escape");
    }
    // Passes the second escape whole: backslash, u and four digits.
    i += 6;
    // Each surrogate carries ten bits. For D83D and DE00 the sum is 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
}

// Reads the JSON string literal that starts at line[i] == '"'; i ends past
// the closing quote.
std::string readJsonString(std::string_view line, std::size_t& i) {
    std::string out;
    ++i;
    while (true) {
        if (i >= line.size()) throw std::invalid_argument("unterminated string");
        const char c = line[i++];
        if (c == '"') return out;
        // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
        // characters, where char is signed. A raw tab is refused inside a string; it has to be
        // written as \t.
        if (static_cast<unsigned char>(c) < 0x20) {
            throw std::invalid_argument("control character in string");
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i >= line.size()) throw std::invalid_argument("unterminated string");
        const char escape = line[i++];
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': appendUtf8(out, readUnicodeEscape(line, i)); break;
        default:
            throw std::invalid_argument("bad escape \\" + echoedPath(std::string_view(&escape, 1)));
        }
    }
}

// Splits a line at blanks and stops at a # outside a string, even in the middle of a bare word:
// a#b gives the word a and a comment. A value with a blank or a # in it must therefore be a JSON
// string. A quote opens a string only at the start of a token; inside a bare word it is an
// ordinary character.
Tokens tokenize(std::string_view line) {
    Tokens tokens;
    std::size_t first = std::string_view::npos;
    std::size_t last = 0;
    std::size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') break;
        if (first == std::string_view::npos) first = i;
        if (line[i] == '"') {
            tokens.words.push_back(readJsonString(line, i));
            // Refuses text glued to a closing quote, such as "a"b, which would otherwise split
            // into two words without a blank between them.
            if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
                throw std::invalid_argument("a blank must follow a string");
            }
        } else {
            std::size_t start = i;
            while (i < line.size() && !isBlank(line[i]) && line[i] != '#') ++i;
            tokens.words.emplace_back(line.substr(start, i - start));
        }
        // Moved only after a token, so trailing blanks and the comment stay out of written.
        last = i;
    }
    if (first != std::string_view::npos) tokens.written = line.substr(first, last - first);
    return tokens;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts in messages and frame names

namespace {

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9 (also
// with the superscript digits Windows counts too), in any case, with or
// without an extension: Windows opens the device, whatever folder the name
// is in.
bool isDeviceName(std::string_view part) {
    // Everything from the first dot on is dropped, then the blanks before it: "nul.tar.gz" is
    // tested as NUL and "con .txt" as CON.
    std::string stem(part.substr(0, part.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    // Only ASCII letters change, whatever the locale, so the UTF-8 bytes of the superscript digits
    // compared below stay intact.
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$") {
        return true;
    }
    if (!stem.starts_with("COM") && !stem.starts_with("LPT")) return false;
    // The rest must be exactly one digit: "com1.txt" leaves "1" and is a device, while "COM10"
    // leaves "10" and "COM0" leaves "0", and both pass.
    const std::string_view number = std::string_view(stem).substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";
}

}  // namespace

// Returns the first problem found, or an empty text for a usable name. The whole name is tested
// first, then each part between slashes. The Windows rules hold on every platform, so that a name
// does not pass on one and fail on another.
std::string frameNameProblem(std::string_view name) {
    if (name.empty()) return "an empty frame name";
    if (name.find('\0') != std::string_view::npos) return "a NUL in the frame name";
    if (!isUtf8(name)) return "a frame name that is not UTF-8";
    if (name.front() == '/') return "an absolute frame name";
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        // For the last part slash is npos, and substr cuts the oversized count down to the end of
        // the name.
        const std::string_view part = name.substr(start, slash - start);
        // Catches a doubled slash and also a trailing one: "a/" has an empty second part. The call
        // to back() below relies on the part not being empty.
        if (part.empty()) return "an empty folder or file name in the frame name";
        if (part == "..") return "a '..' in the frame name";
        for (char c : part) {
            if (c == '\\') return "a backslash in the frame name";
            if (c == ':') return "a colon in the frame name";
            if (static_cast<unsigned char>(c) < 0x20 ||
                std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
                return "a character Windows does not allow in a file name";
            }
        }
        // This also refuses the part ".", while ".." has had its own message above.
        if (part.back() == '.' || part.back() == ' ') {
            return "a folder or file name that ends in a dot or blank";
        }
        if (isDeviceName(part)) return "a Windows device name in the frame name";
        if (slash == std::string_view::npos) return {};
        start = slash + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Arguments

namespace {

// For a number beyond the double range, whether it is too large rather than
// too small. Its magnitude is far from 1 either way, so the place of its
// first significant digit and its exponent decide.
bool tooLarge(std::string_view number, bool hex) {
    // real has already taken off the sign and any 0x, so the text starts with the mantissa. It
    // must hold a digit other than zero, which a number out of range does, since zero is in range.
    const std::size_t mark = number.find_first_of(hex ? "pP" : "eE");
    const std::string_view mantissa = number.substr(0, mark);
    long long exponent = 0;
    if (mark != std::string_view::npos) {
        std::string_view digits = number.substr(mark + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        // The cap keeps a long run of exponent digits from overflowing, and is still large enough
        // to outweigh the mantissa's place in a line of bounded length.
        for (char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    // Counts the digits from the first significant one to the point, or, as a negative number, how
    // far behind the point it stands. "12e400" gives 2 + 400, too large; "0.001e-400" gives -3 -
    // 400, too small.
    const long long place = first < point ? static_cast<long long>(point - first)
                                          : -static_cast<long long>(first - point);
    // A hex digit is worth four bits and the p exponent counts powers of two, so the place is
    // scaled before they are added.
    return (hex ? place * 4 : place) + exponent > 0;
}

// Walks a command's arguments; every complaint names what was expected.
class Arguments {
public:
    // Keeps a reference to the words, not a copy, so they must outlive this object.
    Arguments(const std::vector<std::string>& words, std::string usage)
        : words_(words), usage_(std::move(usage)) {}

    bool done() const { return next_ == words_.size(); }
    // Gives an empty text at the end instead of failing. An argument written as "" looks the same,
    // so ask done() when the difference matters.
    const std::string& peek() const { return done() ? empty_ : words_[next_]; }

    // The reference points into the words themselves and stays good while further arguments are
    // read; parseTeam relies on this when it names a field after reading on.
    const std::string& word() {
        if (done()) fail();
        return words_[next_++];
    }

    // parseCommand calls this once a parser has returned, so the parsers need not look for surplus
    // words themselves.
    void end() const {
        if (!done())
            throw std::invalid_argument("unexpected " + echoed(peek()) + "; usage: " + usage_);
    }

    [[noreturn]] void fail() const { throw std::invalid_argument("usage: " + usage_); }

    int integer(int min, int max) {
        const std::string& text = word();
        int value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end test refuses trailing text such as "12x", and the error test a number beyond
        // int, for which from_chars leaves value at 0. A leading plus is refused too, since
        // from_chars takes only a minus.
        if (error != std::errc() || end != text.data() + text.size() || value < min ||
            value > max) {
            throw std::invalid_argument("expected an integer from " + std::to_string(min) + " to " +
                                        std::to_string(max) + ", got " + echoed(text));
        }
        return value;
    }

    int anyInt() {
        return integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }

    // What strtod accepts in full, then rounded to single precision.
    float real() {
        const std::string& text = word();
        std::string_view rest = text;
        bool negative = false;
        // from_chars reads neither a plus nor a 0x prefix, so both are taken off by hand and the
        // sign is put back at the end.
        if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
            negative = rest[0] == '-';
            rest.remove_prefix(1);
        }
        auto format = std::chars_format::general;
        // A bare "0x" is too short for this branch; it is read as a decimal 0 with an x left over,
        // and refused below.
        if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
            format = std::chars_format::hex;
            rest.remove_prefix(2);
        }
        double value = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
        // The second look at the sign is needed because from_chars takes a minus itself: "--5" or
        // "+-5" would otherwise pass. A number out of range still sets end past its text, so the
        // full-length test holds for it as well.
        if (rest.empty() || rest[0] == '+' || rest[0] == '-' || end != rest.data() + rest.size() ||
            (error != std::errc() && error != std::errc::result_out_of_range)) {
            throw std::invalid_argument("expected a number, got " + echoed(text));
        }
        if (error == std::errc::result_out_of_range) {
            // As strtod: infinity above the double range, zero below it.
            value = tooLarge(rest, format == std::chars_format::hex)
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
        }
        // Done after the range handling, so that "-1e400" becomes negative infinity and "-1e-400"
        // negative zero.
        if (negative) value = -value;
        // Beyond the largest float by half a step and more rounds to infinity.
        constexpr double overflow = 0x1.ffffffp127;
        // Must come before the cast, as C++ leaves a conversion far outside the float range
        // undefined. "1e39" fits a double but returns infinity here. A nan fails both comparisons
        // and goes through the cast.
        if (value >= overflow) return std::numeric_limits<float>::infinity();
        if (value <= -overflow) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    }

    bool onOff() {
        const std::string& text = word();
        if (text == "on") return true;
        if (text == "off") return false;
        throw std::invalid_argument("expected on or off, got " + echoed(text));
    }

private:
    const std::vector<std::string>& words_;
    std::string usage_;
    // Starts behind words_[0], the command's own name.
    std::size_t next_ = 1;
    // What peek refers to when no argument is left; a local text would leave its caller a dangling
    // reference.
    std::string empty_;
};

// ---------------------------------------------------------------------------------------------
// Commands

// The fields of "server SLOT team I": each given once, in any order.
void parseTeam(Arguments& args, Command& command) {
    // Fields not given stay empty optionals, which is how a later reader tells "not mentioned"
    // from a value of 0.
    command.op = Op::ServerTeam;
    command.teamIndex = args.integer(0, 255);
    while (!args.done()) {
        const std::string& field = args.word();
        // Called before the new value is stored: the optional in the command doubles as the record
        // of whether its field came already.
        auto once = [&](bool given) {
            if (given) throw std::invalid_argument(echoed(field) + " given twice");
        };
        if (field == "num") {
            once(command.teamNumber.has_value());
            command.teamNumber = args.integer(0, 255);
        } else if (field == "score") {
            once(command.teamScore.has_value());
            command.teamScore = args.anyInt();
        } else if (field == "color") {
            once(command.teamColor.has_value());
            LinearColor color;
            // All four components are required; with fewer words left, word() fails with the usage
            // text.
            color.R = args.real();
            color.G = args.real();
            color.B = args.real();
            color.A = args.real();
            command.teamColor = color;
        } else {
            throw std::invalid_argument("expected num, score or color, got " + echoed(field));
        }
    }
}

// The first word picks the server and the second what changes on it; each branch sets the op and
// only the fields that go with it.
void parseServer(Arguments& args, Command& command) {
    const std::string& slot = args.word();
    if (slot == "local") {
        command.slot = Slot::Local;
    } else if (slot == "online") {
        command.slot = Slot::Online;
    } else {
        throw std::invalid_argument("expected local or online, got " + echoed(slot));
    }
    const std::string& what = args.word();
    if (what == "null") {
        command.op = Op::ServerNull;
    } else if (what == "seconds") {
        command.op = Op::ServerSeconds;
        command.seconds = args.anyInt();
    } else if (what == "teams") {
        const std::string& kind = args.word();
        if (kind == "null") {
            command.op = Op::ServerTeamsNull;
        } else if (kind == "empty") {
            command.op = Op::ServerTeamsEmpty;
        } else {
            throw std::invalid_argument("expected null or empty, got " + echoed(kind));
        }
    } else if (what == "team") {
        parseTeam(args, command);
    } else if (what == "player") {
        // Peeks, because the same word may be a number that integer() has yet to read; null is
        // then consumed, or end() would complain about it.
        if (args.peek() == "null") {
            args.word();
            command.op = Op::ServerPlayerNull;
        } else {
            command.op = Op::ServerPlayer;
            command.playerTeam = args.integer(0, 255);
        }
    } else {
        throw std::invalid_argument("expected null, seconds, teams, team or player, got " +
                                    echoed(what));
    }
}

void parseExpect(Arguments& args, Command& command) {
    const std::string& what = args.word();
    if (what == "cvar") {
        command.op = Op::ExpectCvar;
        command.cvarName = args.word();
        // The value is kept as text and no number is read from it, so a cvar of any kind can be
        // expected.
        command.cvarText = args.word();
    } else if (what == "hooks" || what == "drawables") {
        command.op = what == "hooks" ? Op::ExpectHooks : Op::ExpectDrawables;
        command.expectedCount = args.integer(0, std::numeric_limits<int>::max());
    } else {
        throw std::invalid_argument("expected cvar, hooks or drawables, got " + echoed(what));
    }
}

void parseCanvas(Arguments& args, Command& command) {
    command.op = Op::Canvas;
    // Zero is allowed. The upper limit is the one replay holds a recorded drawing's canvas to, so
    // raising it in one place only would make the other refuse frames.
    command.canvasSize.X = args.integer(0, longestCanvasSide);
    command.canvasSize.Y = args.integer(0, longestCanvasSide);
}

void parseCar(Arguments& args, Command& command) {
    const std::string& kind = args.word();
    if (kind == "none") {
        command.op = Op::CarNone;
    } else if (kind == "noboost") {
        command.op = Op::CarNoBoost;
    } else if (kind == "boost") {
        command.op = Op::CarBoost;
        // No range is applied: whatever real() accepts is stored, negative numbers and infinity
        // included.
        command.boost = args.real();
    } else {
        throw std::invalid_argument("expected none, noboost or boost, got " + echoed(kind));
    }
}

void parseLoad(Arguments& args, Command& command) {
    command.op = Op::Load;
    // Without an argument libraryPath stays empty, which stands for "no path given"; that is why
    // an explicit "" is refused below.
    if (args.done()) return;
    command.libraryPath = args.word();
    if (command.libraryPath.empty()) throw std::invalid_argument("an empty library path");
    // A C string ends at its first NUL, so such a path could open a different file from the one
    // written.
    if (command.libraryPath.find('\0') != std::string::npos) {
        throw std::invalid_argument("a NUL in the library path");
    }
}

void parseFrame(Arguments& args, Command& command) {
    command.op = Op::Frame;
    // A frame without a name is valid and leaves frameName empty. A name given as "" does not pass
    // for that, because frameNameProblem refuses it.
    if (args.done()) return;
    command.frameName = args.word();
    const std::string problem = frameNameProblem(command.frameName);
    if (!problem.empty()) {
        throw std::invalid_argument("cannot use " + echoed(command.frameName) + ": " + problem);
    }
}

// Each command: its name, its usage in messages, and how its arguments are
// read into the command.
struct CommandForm {
    std::string_view name;
    std::string_view usage;
    // A plain function pointer, so that the table can be constexpr; the lambdas in it capture
    // nothing and convert to one. Each parser has to set the command's op.
    void (*parse)(Arguments& args, Command& command);
};

// clang-format off
constexpr CommandForm commandForms[] = {
    {"canvas", "canvas W H", parseCanvas},
    {"ingame", "ingame on|off",
     [](Arguments& args, Command& command) { command.op = Op::InGame; command.on = args.onOff(); }},
    {"online", "online on|off",
     [](Arguments& args, Command& command) { command.op = Op::Online; command.on = args.onOff(); }},
    {"server",
     "server local|online null | seconds N | teams null|empty | team I [num N] [score S] "
     "[color R G B A] | player null|N",
     parseServer},
    {"car", "car none | noboost | boost F", parseCar},
    {"load", "load [PATH]", parseLoad},
    {"unload", "unload", [](Arguments&, Command& command) { command.op = Op::Unload; }},
    {"cvar", "cvar NAME VALUE",
     [](Arguments& args, Command& command) {
         command.op = Op::Cvar;
         command.cvarName = args.word();
         command.cvarText = args.word();
     }},
    {"event", "event NAME",
     [](Arguments& args, Command& command) { command.op = Op::Event; command.eventName = args.word(); }},
    {"frame", "frame [PNG]", parseFrame},
    {"expect", "expect cvar NAME VALUE | hooks N | drawables N", parseExpect},
};
// clang-format on

Command parseCommand(const std::vector<std::string>& words) {
    // Needs at least one word, which next ensures by skipping lines without any. Names match
    // exactly, case included, and a quoted name counts the same as a bare one.
    for (const CommandForm& form : commandForms) {
        if (words[0] != form.name) continue;
        Command command;
        Arguments args(words, std::string(form.usage));
        form.parse(args, command);
        // Refuses leftover words, so that "unload now" is an error and not an unload.
        args.end();
        return command;
    }
    throw std::invalid_argument("unknown command " + echoed(words[0]));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The scenario

namespace {

// The lines that hold something besides blanks and a comment: at most one
// command each.
std::size_t linesWithAWord(std::string_view source) {
    // Looks only at the first character of each line that is no blank, and throws nothing.
    // Malformed lines count too, so the result is an upper limit for reserving room, not the
    // number of commands.
    std::size_t count = 0;
    bool lineStart = true;
    for (char c : source) {
        if (c == '\n') {
            lineStart = true;
        } else if (lineStart && !isBlank(c)) {
            // Adds 0 for a comment line and 1 for any other.
            count += c != '#';
            lineStart = false;
        }
    }
    return count;
}

}  // namespace

CommandReader::CommandReader(std::string_view source, std::string fileName)
    : rest_(source), fileName_(std::move(fileName)) {
    constexpr std::string_view byteOrderMark = "\xef\xbb\xbf";
    // Left in place, the mark would stick to the first word and make the first command an unknown
    // one.
    if (rest_.starts_with(byteOrderMark)) rest_.remove_prefix(byteOrderMark.size());
}

std::optional<Command> CommandReader::next() {
    while (!rest_.empty()) {
        // Counts every line, blank and comment lines too, so that messages give the number an
        // editor shows; the first line is 1.
        ++lineNumber_;
        const std::size_t newline = rest_.find('\n');
        const std::string_view line = rest_.substr(0, newline);
        // The line is taken off before it is parsed, so the reader has moved on even when the line
        // throws. A last line without a newline uses up the rest.
        rest_.remove_prefix(newline == std::string_view::npos ? rest_.size() : newline + 1);
        try {
            Tokens tokens = tokenize(line);
            if (tokens.words.empty()) continue;
            Command command = parseCommand(tokens.words);
            command.line = lineNumber_;
            command.text = tokens.written;
            return command;
        } catch (const std::invalid_argument& error) {
            // Only std::invalid_argument gets a place added; other exceptions, such as
            // std::bad_alloc, pass through unchanged.
            throw ScenarioError(fileName_ + ":" + std::to_string(lineNumber_) + ": " +
                                error.what());
        }
    }
    return std::nullopt;
}

std::vector<Command> parseScenario(std::string_view source, const std::string& fileName) {
    std::vector<Command> commands;
    // Room for them all at once, rather than copies of a growing array.
    commands.reserve(linesWithAWord(source));
    CommandReader reader(source, fileName);
    while (std::optional<Command> command = reader.next()) commands.push_back(std::move(*command));
    return commands;
}

// Parses every line in full, so it throws ScenarioError just as parseScenario does, but holds one
// command at a time.
std::size_t countCommands(std::string_view source, const std::string& fileName) {
    std::size_t count = 0;
    CommandReader reader(source, fileName);
    while (reader.next()) ++count;
    return count;
}

std::string readScenarioText(const std::string& path) {
    std::FILE* file = openStream(path, "rb");
    if (!file) throw ScenarioError("cannot read " + path + ": " + std::strerror(errno));
    // Closes the file on every way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    std::string source;
    std::vector<char> chunk(std::size_t{1} << 16);
    // fread gives 0 both at the end of the file and on a failure; the ferror test after the loop
    // tells them apart.
    while (const std::size_t size = std::fread(chunk.data(), 1, chunk.size(), file)) {
        // Tested before the append, so source does not grow past the limit; a file of exactly
        // maxScenarioBytes is accepted.
        if (source.size() + size > maxScenarioBytes) {
            throw ScenarioError("cannot read " + path + ": a scenario holds at most " +
                                std::to_string(maxScenarioBytes >> 20) + " MiB");
        }
        source.append(chunk.data(), size);
    }
    if (std::ferror(file)) throw ScenarioError("cannot read " + path + ": " + std::strerror(errno));
    return source;
}

}  // namespace host
