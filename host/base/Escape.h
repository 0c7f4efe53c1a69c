#pragma once

// The one walk over a text that every place the host shows it goes
// through: messages on standard error, the report page, the JUnit file.
// Each place brings its own markup or quoting; the walk decides, character
// by character, what no place may show as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// How one place shows text.
struct TextForm {
    // The place's own form of a character (an entity, an escaped quote), or
    // an empty text to leave the character to the walk.
    std::string_view (*ownForm)(char32_t code);
    // The characters this place escapes besides those every place escapes.
    bool (*alsoEscapes)(char32_t code);
    // A byte that is not part of well-formed UTF-8 as \xNN, or as it is.
    bool escapesBadBytes;
};

// Appends text as form shows it, character by character: in the place's
// own form when it has one; else as \uXXXX when it is a control character
// below U+0020, a bidirectional or invisible format character (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069: shown as they are,
// they reorder or hide what is around the text) or one the place also
// escapes; else as it is.
void appendShown(std::string& out, std::string_view text, const TextForm& form);

// The trace's short escapes of control characters (\b \f \n \r \t), or an
// empty text for any other character.
std::string_view traceShortForm(char32_t code);

// The length of the longest start of text that is at most maxBytes long
// and ends between two characters (a byte that is not UTF-8 counts as one).
std::size_t wholeCharactersWithin(std::string_view text, std::size_t maxBytes);

// A text from a scenario or a plugin as a message shows it: as the trace writes texts
// (in double quotes, control characters escaped), the bidirectional and
// invisible format characters as \uXXXX so that it cannot reorder the
// message around it, cut after 80 bytes with "..." after it.
std::string echoed(std::string_view text);

// A path as a message shows it, bare ("cannot write frames/x.png: ..."):
// escaped and cut as echoed does, without the quotes and with its quotes
// and backslashes as they are.
std::string echoedPath(std::string_view path);

// A system's text in a message (a loader's error): escaped as echoedPath
// does, not cut.
std::string escapedBare(std::string_view text);

}  // namespace host
