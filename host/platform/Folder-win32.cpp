// Folders on Windows: held by their absolute paths, each folder and file
// looked at for a reparse point before it is used.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Escape.h"
#include "Folder.h"
#include "Utf8Path.h"

namespace host {

namespace {

// Throws the system's own text for a Windows error code. Callers pass GetLastError() at once,
// before another call can replace it.
[[noreturn]] void refuse(DWORD error) {
    throw FolderError(std::system_category().message(static_cast<int>(error)));
}

// Owns one handle, with INVALID_HANDLE_VALUE for none. Copying is off, as two owners would close
// the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE value) : value_(value) {}
    ~Handle() {
        if (value_ != INVALID_HANDLE_VALUE) CloseHandle(value_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return value_; }
    // Closes early, so that the caller learns of a failure the destructor would drop. The exchange
    // leaves the destructor nothing to close.
    bool close() { return CloseHandle(std::exchange(value_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE value_;
};

// The file itself, not what a link or junction there points to.
std::optional<FileIdentity> identify(const std::filesystem::path& path) {
    // Access 0 is enough to read the file's information without reading its data.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file.
    Handle handle(CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle.get() == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandle(handle.get(), &information)) {
        return std::nullopt;
    }
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// Temporary files get their own short names, so that a long file name
// cannot make one too long; the process id and a counter keep them apart.
std::wstring temporaryName() {
    // Atomic, so that threads making files at the same moment draw different numbers.
    static std::atomic<unsigned> counter{0};
    return L".korvane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
}

}  // namespace

struct Folder::Os {
    std::filesystem::path path;  // absolute
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    try {
        std::error_code error;
        // Links are resolved here, because identify() would describe the link itself. A path that
        // does not exist fails here too and gives nullopt.
        const std::filesystem::path target = std::filesystem::canonical(pathFromUtf8(path), error);
        if (error) return std::nullopt;
        return identify(target);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;  // not a name this system can hold
    }
}

Folder::Folder(std::unique_ptr<Os> os) : os_(std::move(os)) {}
Folder::~Folder() = default;
Folder::Folder(Folder&& other) noexcept = default;
Folder& Folder::operator=(Folder&& other) noexcept = default;

Folder Folder::open(const std::string& path) {
    auto os = std::make_unique<Os>();
    try {
        os->path = std::filesystem::absolute(path.empty() ? std::filesystem::path(L".")
                                                          : pathFromUtf8(path));
    } catch (const std::filesystem::filesystem_error&) {
        throw FolderError("not a name this system can hold");
    }
    std::error_code error;
    // The result is left to the next line, which also refuses a path where a file already stands.
    std::filesystem::create_directories(os->path, error);
    if (!std::filesystem::is_directory(os->path, error)) refuse(ERROR_DIRECTORY);
    const std::filesystem::path canonical = std::filesystem::canonical(os->path, error);
    // With the links resolved once, a link changed later does not lead this folder elsewhere. If
    // resolving fails, the absolute path stays.
    if (!error) os->path = canonical;
    return Folder(std::move(os));
}

// Zeros when the folder can no longer be identified, for example after it was removed.
FileIdentity Folder::identity() const { return identify(os_->path).value_or(FileIdentity{}); }

Folder Folder::below(const std::string& name) const {
    auto os = std::make_unique<Os>();
    os->path = os_->path / pathFromUtf8(name);
    // A name already taken passes here whatever it belongs to; the attributes read next tell a
    // folder from a link or a file.
    if (!CreateDirectoryW(os->path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        refuse(GetLastError());
    }
    const DWORD attributes = GetFileAttributesW(os->path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) refuse(GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        throw FolderError("the folder " + echoedPath(name) + " is a symbolic link");
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) refuse(ERROR_DIRECTORY);
    return Folder(std::move(os));
}

Folder::Entry Folder::look(const std::string& name) const {
    const std::filesystem::path path = os_->path / pathFromUtf8(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Any failure to read the attributes, not just an absent name, gives the default Entry.
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    // Tested before the folder flag: a link or junction to a folder carries both, and would
    // otherwise be reported as Kind::Folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {Kind::Link, {}};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Kind::Folder, {}};
    return {Kind::File, identify(path).value_or(FileIdentity{})};
}

// Writes to a temporary file in the same folder and moves it over the name only once it is
// complete. Until then the name keeps its old content; if produce or a later step throws, the
// temporary file is deleted and the exception goes on to the caller.
void Folder::replace(const std::string& name,
                     const std::function<void(const ByteWriter&)>& produce) const {
    std::filesystem::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    while (created == INVALID_HANDLE_VALUE) {
        temporary = os_->path / temporaryName();
        // CREATE_NEW fails on a name already in use, so no existing file is overwritten; that one
        // error leads to another turn with the next counter value. Share mode 0 keeps others from
        // opening the file while it is written.
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            refuse(GetLastError());
        }
    }
    Handle out(created);
    try {
        produce([&out](const void* data, std::size_t size) {
            const char* bytes = static_cast<const char*>(data);
            while (size > 0) {
                // WriteFile counts in a DWORD, so a larger block goes out in pieces of at most 1
                // GiB: 2.5 GiB takes writes of 1, 1 and 0.5 GiB when each is taken whole.
                const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
                DWORD written = 0;
                if (!WriteFile(out.get(), bytes, chunk, &written, nullptr) || written == 0) {
                    refuse(GetLastError());
                }
                bytes += written;
                size -= written;
            }
        });
        // Must come before the move: the file was opened without sharing and cannot be renamed
        // while this handle is open. A failed close also stops here, with the target untouched.
        if (!out.close()) refuse(GetLastError());
        const std::filesystem::path target = os_->path / pathFromUtf8(name);
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            refuse(GetLastError());
        }
    } catch (...) {
        // Closed before the deletion, which would fail while the unshared handle is still open.
        out.close();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

struct ScratchFile::Os {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Bytes appended so far: both the offset of the next write and the end for copyTo().
    std::uint64_t size = 0;
    ~Os() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Deleted by the system once closed, whatever ends the process.
ScratchFile Folder::scratch() const {
    auto os = std::make_unique<ScratchFile::Os>();
    while (os->handle == INVALID_HANDLE_VALUE) {
        const std::filesystem::path path = os_->path / temporaryName();
        // The handle goes straight into its owner, so it is closed, and the file deleted with it,
        // even if a later step throws.
        os->handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (os->handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            refuse(GetLastError());
        }
    }
    return ScratchFile(std::move(os));
}

ScratchFile::ScratchFile(std::unique_ptr<Os> os) : os_(std::move(os)) {}
ScratchFile::~ScratchFile() = default;
ScratchFile::ScratchFile(ScratchFile&& other) noexcept = default;
ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept = default;

namespace {

// Splits a 64-bit offset into the two halves an OVERLAPPED holds: 0x100000002 gives OffsetHigh 1
// and Offset 2. The handle is a synchronous one, so the calls still wait for their result and
// merely start at this place, not at the file pointer.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

}  // namespace

void ScratchFile::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        OVERLAPPED place = at(os_->size);
        DWORD written = 0;
        if (!WriteFile(os_->handle, bytes.data(), chunk, &written, &place) || written == 0) {
            refuse(GetLastError());
        }
        bytes.remove_prefix(written);
        // Grows with each write rather than at the end, so that the next piece lands right after
        // this one, and a failure midway leaves the size matching what was written.
        os_->size += written;
    }
}

// Hands out the content from the start in blocks of at most 64 KiB: 150000 bytes come as 65536,
// 65536 and 18928 when each read is full. The buffer is reused, so the bytes given to out hold
// only during that call. An empty file makes no call.
void ScratchFile::copyTo(const ByteWriter& out) const {
    char buffer[1 << 16];
    for (std::uint64_t offset = 0; offset < os_->size;) {
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::uint64_t>(sizeof buffer, os_->size - offset));
        OVERLAPPED place = at(offset);
        DWORD read = 0;
        if (!ReadFile(os_->handle, buffer, wanted, &read, &place)) refuse(GetLastError());
        if (read == 0) refuse(ERROR_HANDLE_EOF);  // shorter than written
        out(buffer, read);
        offset += read;
    }
}

}  // namespace host
