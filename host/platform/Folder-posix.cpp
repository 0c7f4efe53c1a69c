// Folders on POSIX: held open as descriptors, the folders below opened one
// below the other with openat, never through a link. A plugin run in this
// process may close a descriptor and open its own under the same number:
// each is checked to be what it was before it is used.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "File.h"
#include "Escape.h"
#include "Folder.h"

namespace host {

namespace {

[[noreturn]] void refuse(int error) { throw FolderError(std::strerror(error)); }

FileIdentity identityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Temporary files get their own short names, so that a long file name
// cannot make one too long; the process id and a counter keep them apart.
std::string temporaryName() {
    static std::atomic<unsigned> counter{0};
    return ".korvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

// A descriptor held for later, and the file it was opened on. Outside the
// unnamed namespace, as the base of the classes the headers name.
struct HeldDescriptor {
    int descriptor = -1;
    std::optional<FileIdentity> identity;

    explicit HeldDescriptor(int opened) : descriptor(opened), identity(identityOfOpen(opened)) {}
    ~HeldDescriptor() {
        // One the plugin took over is the plugin's to close.
        if (descriptor >= 0 && identityOfOpen(descriptor) == identity) ::close(descriptor);
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    // The descriptor, once checked to be the one opened. Throws FolderError.
    int checked() const {
        if (identityOfOpen(descriptor) != identity) throw FolderError(descriptorTaken);
        return descriptor;
    }
};

struct Folder::Os : HeldDescriptor {
    using HeldDescriptor::HeldDescriptor;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identityFrom(status);
}

Folder::Folder(std::unique_ptr<Os> os) : os_(std::move(os)) {}
Folder::~Folder() = default;
Folder::Folder(Folder&& other) noexcept = default;
Folder& Folder::operator=(Folder&& other) noexcept = default;

Folder Folder::open(const std::string& path) {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::create_directories(path, ignored);
    const int descriptor =
        ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) refuse(errno);
    return Folder(std::make_unique<Os>(descriptor));
}

FileIdentity Folder::identity() const {
    struct stat status {};
    ::fstat(os_->checked(), &status);
    return identityFrom(status);
}

Folder Folder::below(const std::string& name) const {
    const int here = os_->checked();
    if (::mkdirat(here, name.c_str(), 0777) != 0 && errno != EEXIST) refuse(errno);
    const int descriptor =
        ::openat(here, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (look(name).kind == Kind::Link) {
            throw FolderError("the folder " + echoedPath(name) + " is a symbolic link");
        }
        refuse(error);
    }
    return Folder(std::make_unique<Os>(descriptor));
}

Folder::Entry Folder::look(const std::string& name) const {
    struct stat status {};
    if (::fstatat(os_->checked(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (S_ISLNK(status.st_mode)) return {Kind::Link, {}};
    if (S_ISDIR(status.st_mode)) return {Kind::Folder, {}};
    return {Kind::File, identityFrom(status)};
}

void Folder::replace(const std::string& name,
                     const std::function<void(const ByteWriter&)>& produce) const {
    const int here = os_->checked();
    std::string temporary;
    int out = -1;
    while (out < 0) {
        temporary = temporaryName();
        out = ::openat(here, temporary.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST) refuse(errno);
    }
    try {
        produce([out](const void* data, std::size_t size) {
            if (!writeAll(out, static_cast<const char*>(data), size)) refuse(errno);
        });
        if (::close(std::exchange(out, -1)) != 0) refuse(errno);
        if (::renameat(here, temporary.c_str(), here, name.c_str()) != 0) refuse(errno);
    } catch (...) {
        if (out >= 0) ::close(out);
        ::unlinkat(here, temporary.c_str(), 0);
        throw;
    }
}

struct ScratchFile::Os : HeldDescriptor {
    using HeldDescriptor::HeldDescriptor;
    std::uint64_t size = 0;
};

// Made and unlinked at once: no name is left behind, whatever ends the
// process.
ScratchFile Folder::scratch() const {
    const int here = os_->checked();
    for (;;) {
        const std::string name = temporaryName();
        const int descriptor =
            ::openat(here, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno == EEXIST) continue;
        if (descriptor < 0) refuse(errno);
        auto os = std::make_unique<ScratchFile::Os>(descriptor);
        if (::unlinkat(here, name.c_str(), 0) != 0) refuse(errno);
        return ScratchFile(std::move(os));
    }
}

ScratchFile::ScratchFile(std::unique_ptr<Os> os) : os_(std::move(os)) {}
ScratchFile::~ScratchFile() = default;
ScratchFile::ScratchFile(ScratchFile&& other) noexcept = default;
ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept = default;

void ScratchFile::append(std::string_view bytes) {
    if (!writeAll(os_->checked(), bytes.data(), bytes.size())) refuse(errno);
    os_->size += bytes.size();
}

void ScratchFile::copyTo(const ByteWriter& out) const {
    char buffer[1 << 16];
    for (std::uint64_t at = 0; at < os_->size;) {
        const std::size_t wanted = std::min<std::uint64_t>(sizeof buffer, os_->size - at);
        const ssize_t read = ::pread(os_->checked(), buffer, wanted, static_cast<off_t>(at));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) refuse(errno);
        if (read == 0) refuse(EIO);  // shorter than written
        out(buffer, static_cast<std::size_t>(read));
        at += static_cast<std::uint64_t>(read);
    }
}

}  // namespace host
