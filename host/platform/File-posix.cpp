#include <fcntl.h>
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

std::ptrdiff_t writeSome(int descriptor, const char* data, std::size_t size) {
    return ::write(descriptor, data, size);
}

}  // namespace host
