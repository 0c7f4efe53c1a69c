#pragma once

// Files named by UTF-8 paths on every platform (Windows reads a plain path
// in its code page), written all or reported.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace host {

// A file as the system knows it, whatever the path that leads to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file open at the descriptor, if the system can tell (on Windows not
// for a console or a pipe). A plugin run in this process may close any
// descriptor and open its own file under the same number: a descriptor
// kept for later is checked with this before it is written.
std::optional<FileIdentity> identityOfOpen(int descriptor);

// "the plugin closed its descriptor": why a descriptor checked so cannot
// be written.
inline constexpr const char* descriptorTaken = "the plugin closed its descriptor";

// Opens PATH to read or write as fopen does; null with errno set when it
// cannot (EINVAL for a name this system cannot hold).
std::FILE* openStream(const std::string& path, const char* mode);

// Creates or truncates PATH for writing, never inherited by a child
// process; a descriptor, or -1 with errno set.
int openForWriting(const std::string& path);
// Returns 0, or -1 with errno set.
int closeFile(int descriptor);

// Writes all of it to the file descriptor, again after an interruption or a
// short write. Returns false with errno set when the system refuses (ENOSPC
// when it takes nothing and says no more).
bool writeAll(int descriptor, const char* data, std::size_t size);
// One write of at most SIZE bytes, the system's own: how many it took, or
// -1 with errno set.
std::ptrdiff_t writeSome(int descriptor, const char* data, std::size_t size);

}  // namespace host
