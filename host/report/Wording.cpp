/*
 * Puts numbers into words from their decimal digits, independent of any locale.
 */
#include "Wording.h"

namespace host {

std::string grouped(std::int64_t number) {
    const std::string digits = std::to_string(number);
    const std::size_t first = number < 0 ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three left, except the first, so -340
        // does not become "-,340".
        if (i > first && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string counted(std::int64_t number, std::string_view one, std::string_view many) {
    if (number == 0) return "no " + std::string(many);
    return grouped(number) + " " + std::string(number == 1 ? one : many);
}

}  // namespace host
