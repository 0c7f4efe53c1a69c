#pragma once

// The call trace: one line for each call a plugin makes into the host.
//
// Index
// - Values in their trace form: appendValue() and friends, for a std::string
//   or the trace's own buffer
// - TraceText: the buffer lines are built in
// - Trace: where the lines go

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pluginsdk/api.h"
#include "pluginsdk/structs.h"

namespace sim {

// ---------------------------------------------------------------------------------------------
// Values in their trace form. `Out` is a std::string or a TraceText: anything
// with push_back(char) and append(const char*, size).

// The shortest text that reads back as the same float, as std::to_chars
// writes it; valid until the next call.
SDK_API std::string_view floatText(float value);

// Quotes, backslashes and control characters escaped, other bytes as they are.
template <class Out>
void appendEscaped(Out& out, std::string_view text) {
    // Most texts need no escape: they are appended in runs, not char by char.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\"", 2); break;
        case '\\': out.append("\\\\", 2); break;
        case '\b': out.append("\\b", 2); break;
        case '\f': out.append("\\f", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        case '\t': out.append("\\t", 2); break;
        default: {
            constexpr char hex[] = "0123456789abcdef";
            const char escaped[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
}

// A JSON string literal.
template <class Out>
void appendJson(Out& out, std::string_view text) {
    out.push_back('"');
    appendEscaped(out, text);
    out.push_back('"');
}

template <class Out>
void appendValue(Out& out, float value) {
    const std::string_view text = floatText(value);
    out.append(text.data(), text.size());
}
template <class Out>
void appendValue(Out& out, long long value) {
    char digits[21];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}
template <class Out>
void appendValue(Out& out, int value) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}
template <class Out>
void appendValue(Out& out, bool value) {
    if (value) {
        out.append("true", 4);
    } else {
        out.append("false", 5);
    }
}
template <class Out>
void appendValue(Out& out, std::string_view text) {
    appendJson(out, text);
}
template <class Out>
void appendValue(Out& out, const std::string& text) {
    appendJson(out, text);
}
template <class Out>
void appendValue(Out& out, const char* text) {
    appendJson(out, text);
}
template <class Out>
void appendValue(Out& out, Vector2 v) {
    appendValue(out, v.X);
    out.push_back(' ');
    appendValue(out, v.Y);
}
template <class Out>
void appendValue(Out& out, Vector2F v) {
    appendValue(out, v.X);
    out.push_back(' ');
    appendValue(out, v.Y);
}
template <class Out>
void appendValue(Out& out, LinearColor c) {
    appendValue(out, c.R);
    out.push_back(' ');
    appendValue(out, c.G);
    out.push_back(' ');
    appendValue(out, c.B);
    out.push_back(' ');
    appendValue(out, c.A);
}

// ---------------------------------------------------------------------------------------------
// TraceText: the buffer lines are built in. Appending checks only for room,
// so building a line costs little more than copying its bytes.

class SDK_API TraceText {
public:
    void push_back(char c) {
        if (end_ == limit_) grow(1);
        *end_++ = c;
    }
    void append(const char* data, std::size_t size) {
        if (size > static_cast<std::size_t>(limit_ - end_)) grow(size);
        if (size > 0) std::memcpy(end_, data, size);
        end_ += size;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }

    const char* data() const { return begin_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    std::string_view view() const { return {begin_, size()}; }
    void clear() { end_ = begin_; }

private:
    void grow(std::size_t needed);

    std::unique_ptr<char[]> storage_;
    char* begin_ = nullptr;
    char* end_ = nullptr;
    char* limit_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Trace: where the lines go. Off, it costs one test per call. On, each line
// goes to a sink as it is made: a test's, a trace file's, a child's channel.

class SDK_API Trace {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Each line, without its newline, goes to the sink as it is made; an
    // empty sink switches the trace off.
    void setSink(Sink sink);
    bool on() const { return on_; }

    // "Class::Method args..."
    template <class... Args>
    void call(std::string_view method, const Args&... args) {
        if (!on_) return;
        text_.append(method);
        ((text_.push_back(' '), appendValue(text_, args)), ...);
        endLine();
    }

    // "Class::Method args... -> result", passing the result through.
    template <class Result, class... Args>
    Result returns(Result result, std::string_view method, const Args&... args) {
        if (!on_) return result;
        text_.append(method);
        ((text_.push_back(' '), appendValue(text_, args)), ...);
        text_.append(" -> ", 4);
        appendValue(text_, result);
        endLine();
        return result;
    }

    // "# N: COMMAND" before each scenario command.
    void marker(std::int64_t lineNumber, std::string_view command);
    // "## text": the host's own remarks.
    void note(std::string_view text);

    // How a marker and a note begin; a plugin's call never begins with '#'.
    static constexpr std::string_view markerPrefix = "# ";
    static constexpr std::string_view notePrefix = "## ";
    static bool isHostLine(std::string_view line) { return line.starts_with('#'); }

private:
    // Hands over the line built in text_.
    void endLine();

    bool on_ = false;
    Sink sink_;
    TraceText text_;  // the line being built
};

}  // namespace sim
