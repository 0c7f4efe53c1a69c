#include "Trace.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>

namespace sim {

std::string_view floatText(float value) {
    // The shortest form costs hundreds of instructions, and the same few
    // floats come back every frame (text scales, measured sizes, team
    // colours): their texts are kept. The host traces from one thread.
    struct Text {
        std::uint32_t bits = 0;
        std::uint8_t size = 0;  // 0: nothing kept yet
        char text[16];
    };
    static Text kept[256];
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Text& entry = kept[(bits * 2654435761u) >> 24];
    if (entry.size == 0 || entry.bits != bits) {
        const char* end = std::to_chars(entry.text, entry.text + sizeof entry.text, value).ptr;
        entry.bits = bits;
        entry.size = static_cast<std::uint8_t>(end - entry.text);
    }
    return {entry.text, entry.size};
}

void TraceText::grow(std::size_t needed) {
    const std::size_t size = this->size();
    const std::size_t capacity =
        std::max(size + needed, 2 * static_cast<std::size_t>(limit_ - begin_));
    auto storage = std::make_unique<char[]>(capacity);
    if (size > 0) std::memcpy(storage.get(), begin_, size);
    storage_ = std::move(storage);
    begin_ = storage_.get();
    end_ = begin_ + size;
    limit_ = begin_ + capacity;
}

void Trace::setSink(Sink sink) {
    sink_ = std::move(sink);
    on_ = static_cast<bool>(sink_);
}

void Trace::endLine() {
    sink_(text_.view());
    text_.clear();
}

void Trace::marker(std::int64_t lineNumber, std::string_view command) {
    if (!on_) return;
    text_.append(markerPrefix);
    appendValue(text_, static_cast<long long>(lineNumber));
    text_.append(": ", 2);
    text_.append(command);
    endLine();
}

void Trace::note(std::string_view text) {
    if (!on_) return;
    text_.append(notePrefix);
    text_.append(text);
    endLine();
}

}  // namespace sim
