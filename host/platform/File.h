#pragma once

// Files named by UTF-8 paths on every platform (Windows reads a plain path
// in its code page), written all or reported.

#include <cstddef>
#include <cstdio>
#include <string>

namespace host {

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
