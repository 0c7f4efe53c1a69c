/*
 * Passes each call straight to POSIX: paths go in byte for byte, errno stays as the system set it,
 * and writeSome may take less than asked or be interrupted, which writeAll makes good.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"

namespace host {

std::FILE* openStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

int openForWriting(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int closeFile(int descriptor) { return ::close(descriptor); }

std::optional<FileIdentity> identityOfOpen(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    // Device and inode are compared together, since an inode number is unique only within its
    // device.
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

std::ptrdiff_t writeSome(int descriptor, const char* data, std::size_t size) {
    return ::write(descriptor, data, size);
}

}  // namespace host
