#pragma once

// Random matches, drawn from a stream of choices: the fuzzer's input bytes,
// or bytes drawn from a seed, so that a seed gives the same scenario on every
// platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The choices behind a random match: the fuzzer's input bytes, or bytes
// drawn from a seed. Past the end every choice is 0.
class Choices {
public:
    explicit Choices(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    static Choices seeded(std::uint64_t seed, std::size_t count);

    bool done() const { return next_ >= bytes_.size(); }
    std::uint8_t byte() { return done() ? 0 : bytes_[next_++]; }
    std::uint32_t word();
    // 0 to n - 1; n is at least 1.
    std::size_t below(std::size_t n);
    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) {
        return table[below(N)];
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

// A scenario text as a JSON string literal.
std::string jsonQuoted(std::string_view text);

// Random lines until the choices run out or there are maxLines of them: a
// frame, a match or unknown event, a console change with any text, a change
// of the game (odd canvas sizes, null servers, odd teams, any boost, colour
// or clock), a load or an unload.
std::string randomScenario(Choices& choices, std::size_t maxLines);

}  // namespace host
