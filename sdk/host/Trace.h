#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pluginsdk/api.h"
#include "pluginsdk/structs.h"

namespace sim {

// Appends one value in its trace form.
SDK_API void appendJson(std::string& line, std::string_view text);
SDK_API void appendValue(std::string& line, float value);
inline void appendValue(std::string& line, std::string_view text) { appendJson(line, text); }
inline void appendValue(std::string& line, const std::string& text) { appendJson(line, text); }
inline void appendValue(std::string& line, const char* text) { appendJson(line, text); }
inline void appendValue(std::string& line, bool value) { line += value ? "true" : "false"; }
inline void appendValue(std::string& line, int value) { line += std::to_string(value); }
inline void appendValue(std::string& line, Vector2 v) {
    appendValue(line, v.X);
    line += ' ';
    appendValue(line, v.Y);
}
inline void appendValue(std::string& line, Vector2F v) {
    appendValue(line, v.X);
    line += ' ';
    appendValue(line, v.Y);
}
inline void appendValue(std::string& line, LinearColor c) {
    appendValue(line, c.R);
    line += ' ';
    appendValue(line, c.G);
    line += ' ';
    appendValue(line, c.B);
    line += ' ';
    appendValue(line, c.A);
}

// The record of every call a plugin makes into the host. Off (no sink) costs
// one test per call.
class SDK_API Trace {
public:
    using Sink = std::function<void(std::string_view line)>;

    void setSink(Sink sink) { sink_ = std::move(sink); }
    const Sink& sink() const { return sink_; }
    bool on() const { return static_cast<bool>(sink_); }

    // "Class::Method args..."
    template <class... Args>
    void call(std::string_view method, const Args&... args) {
        if (!on()) return;
        std::string line(method);
        ((line += ' ', appendValue(line, args)), ...);
        sink_(line);
    }

    // "Class::Method args... -> result", passing the result through.
    template <class Result, class... Args>
    Result returns(Result result, std::string_view method, const Args&... args) {
        if (!on()) return result;
        std::string line(method);
        ((line += ' ', appendValue(line, args)), ...);
        line += " -> ";
        appendValue(line, result);
        sink_(line);
        return result;
    }

    // "# N: COMMAND" before each scenario command.
    void marker(int lineNumber, std::string_view command);
    // "## text": the host's own remarks.
    void note(std::string_view text);

private:
    Sink sink_;
};

}  // namespace sim
