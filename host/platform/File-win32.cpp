/*
 * Puts the C runtime's wide-character calls behind the same descriptors and errno values as on
 * POSIX. Paths are converted from UTF-8 first, and a failed conversion becomes EINVAL rather than
 * an exception.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "File.h"
#include "Utf8Path.h"

namespace host {

std::FILE* openStream(const std::string& path, const char* mode) {
    try {
        return _wfopen(pathFromUtf8(path).c_str(), pathFromUtf8(mode).c_str());
    } catch (const std::filesystem::filesystem_error&) {
        errno = EINVAL;  // not a name this system can hold
        return nullptr;
    }
}

int openForWriting(const std::string& path) {
    try {
        // Not inherited: a child process never holds what the host writes.
        return _wopen(pathFromUtf8(path).c_str(),
                      _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    } catch (const std::filesystem::filesystem_error&) {
        errno = EINVAL;
        return -1;
    }
}

int closeFile(int descriptor) { return _close(descriptor); }

std::optional<FileIdentity> identityOfOpen(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) {
        return std::nullopt;
    }
    // The volume's serial number serves as the device. The index comes in two 32-bit halves: high
    // 1 and low 2 make 0x100000002.
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

std::ptrdiff_t writeSome(int descriptor, const char* data, std::size_t size) {
    // _write takes an unsigned count and returns an int, so one call is held to 1 GiB; writeAll
    // sends the rest.
    return _write(descriptor, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

}  // namespace host
