/*
 * Turns a checked relative name into a file below a fixed root, or throws an OutputError saying
 * why not. The constructor makes and fixes the root but stores a failure for write() to throw;
 * keep() and keepOut() record file identities, so they take effect for the writes that come after
 * them. write() then walks the name folder by folder, refuses links and recorded identities, fills
 * a temporary file through the caller's function and renames it over the target. The POSIX half
 * walks by open descriptors, the Windows half by paths, and both must keep the same rules and
 * messages.
 */
#include "OutputFolder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

#include "Escape.h"
#include "Utf8Path.h"
#include "WriteAll.h"

// Index
// - Names and messages
// - POSIX: folders opened one below the other, never through a link
// - Windows: each folder and file looked at before it is used

namespace host {

// ---------------------------------------------------------------------------------------------
// Names and messages

namespace {

// The folders of a checked name, then its file name last.
std::vector<std::string> partsOf(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        // At the last part slash is npos, and substr cuts the huge count down to what is left.
        // "a/b/c.png" gives "a", "b", "c.png"; a name without a slash, even an empty one, gives
        // one part, so parts.back() in write() is valid.
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

// Temporary files get their own short names, so that a long file name
// cannot make one too long; the process id and a counter keep them apart.
std::string temporaryName(unsigned long processId) {
    // One counter serves every OutputFolder in the process, so two of them writing into the same
    // folder get different names. A leftover from an earlier process with the same id can still
    // clash; write() then asks for the next name.
    static std::atomic<unsigned> counter{0};
    return ".korvane-" + std::to_string(processId) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

// Root "out" and name "a/b.png" show as "out/a/b.png", and a root ending in '/' gets no second
// one. The empty root returns early because back() needs at least one character.
std::string OutputFolder::pathOf(const std::string& name) const {
    if (root_.empty()) return echoedPath(name);
    return echoedPath(root_) + (root_.back() == '/' ? "" : "/") + echoedPath(name);
}

// The members start from their defaults in the header, so the swap leaves the source with no open
// root and its destructor has nothing to close.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept { *this = std::move(other); }

Placement placementOf(const std::string& first, const std::string& second) {
    // Absolute, links resolved as far as they exist, no trailing separator.
    const auto resolved = [](const std::string& folder) {
        std::filesystem::path path =
            std::filesystem::weakly_canonical(std::filesystem::absolute(pathFromUtf8(folder)))
                .lexically_normal();
        // "out/" ends in an empty file name, so its parent path "out" is taken and both spellings
        // compare equal. The file system root has no file name either and is its own parent.
        return path.has_filename() ? path : path.parent_path();
    };
    std::filesystem::path one;
    std::filesystem::path other;
    try {
        one = resolved(first);
        other = resolved(second);
    } catch (const std::filesystem::filesystem_error&) {
        return Placement::Apart;  // a name no folder can have
    }
    const auto within = [](const std::filesystem::path& inner, const std::filesystem::path& outer) {
        // From "/a/b", the path "/a/b/c" is "c" and so within, while "/a/bc" is "../bc" and so
        // not: whole elements are compared, not characters. The result is empty when no relative
        // path exists, as between two Windows drives.
        const std::filesystem::path relative = inner.lexically_relative(outer);
        return !relative.empty() && *relative.begin() != "..";
    };
    // Equality has to be tested first: the relative path between equal folders is ".", which
    // within() would take for inside.
    if (one == other) return Placement::Same;
    if (within(one, other)) return Placement::Inside;
    if (within(other, one)) return Placement::Around;
    return Placement::Apart;
}

#if !defined(_WIN32)

// ---------------------------------------------------------------------------------------------
// POSIX: folders opened one below the other, never through a link

namespace {

// Owns one descriptor and closes it at the end of its scope; a negative value means it holds none.
class Descriptor {
public:
    explicit Descriptor(int value = -1) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The swap hands the old descriptor to the other object, which closes it when it dies. An
    // empty one makes no close call, so errno from a failed open is still intact after the
    // assignment in write().
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    int get() const { return value_; }
    // Gives up ownership, so that the caller can close the descriptor itself and see the result
    // without a second close in the destructor.
    int release() { return std::exchange(value_, -1); }

private:
    int value_;
};

std::string reason(int error) { return std::strerror(error); }

// Device and inode together identify a file or folder whatever path led to it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identityOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return std::pair{static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

OutputFolder::OutputFolder(std::string root) : root_(std::move(root)) {
    // The root is where the user pointed: made when missing, and followed
    // even when it is a link.
    std::error_code ignored;
    // The error can be dropped because the open below fails for a root that is still missing and
    // gives the reason.
    if (!root_.empty()) std::filesystem::create_directories(root_, ignored);
    // O_DIRECTORY refuses a root that is a plain file. There is no O_NOFOLLOW here, unlike for the
    // folders below the root.
    rootDescriptor_ =
        ::open(root_.empty() ? "." : root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootDescriptor_ < 0) {
        rootProblem_ = reason(errno);
        return;
    }
}

OutputFolder::~OutputFolder() {
    if (rootDescriptor_ >= 0) ::close(rootDescriptor_);
}

// The old root descriptor moves to the other object and is closed with it. A new member must be
// added to the swaps here and in the Windows version, or moves will lose it.
OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    std::swap(root_, other.root_);
    std::swap(rootDescriptor_, other.rootDescriptor_);
    std::swap(rootProblem_, other.rootProblem_);
    std::swap(kept_, other.kept_);
    std::swap(keptOut_, other.keptOut_);
    return *this;
}

// Takes the identity from the open descriptor and copies it, so the other folder need not outlive
// this one. A folder whose root could not be opened is skipped, as nothing can be written there.
void OutputFolder::keepOut(const OutputFolder& folder, std::string what) {
    if (folder.rootDescriptor_ < 0) return;
    if (const auto identity = identityOf(folder.rootDescriptor_)) {
        keptOut_.push_back({identity->first, identity->second, std::move(what)});
    }
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Since stat follows links, the identity is that of the file a link leads to, and hard links to it
// match as well. The file must exist by now, which is why the trace is opened before it is kept.
void OutputFolder::keep(const std::string& path, std::string what) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return;
    kept_.push_back({static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino), std::move(what)});
}

void OutputFolder::write(const std::string& name,
                         const std::function<void(const ByteWriter&)>& produce) const {
    const std::string path = pathOf(name);
    auto fail = [&](const std::string& why) -> OutputError {
        return OutputError("cannot write " + path + ": " + why);
    };

    if (rootDescriptor_ < 0) throw fail(rootProblem_);
    // The walk closes each folder as it leaves it, so it starts from a duplicate and the root
    // stays open for the next write.
    Descriptor folder(::fcntl(rootDescriptor_, F_DUPFD_CLOEXEC, 0));
    if (folder.get() < 0) throw fail(reason(errno));

    const std::vector<std::string> parts = partsOf(name);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // EEXIST is no failure: the open below finds out whether what is there is a folder.
        if (::mkdirat(folder.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            throw fail(reason(errno));
        }
        // O_NOFOLLOW guards just the last element of a path, so the parts are opened one at a
        // time, each from its parent's descriptor. A parent renamed or replaced meanwhile cannot
        // lead the walk elsewhere.
        Descriptor below(::openat(folder.get(), parts[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (below.get() < 0) {
            // Saved before fstatat can overwrite errno. The second look serves the message alone:
            // the open has already failed, and its error code need not say that a link was the
            // cause.
            const int error = errno;
            struct stat status {};
            if (::fstatat(folder.get(), parts[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode)) {
                throw fail("the folder " + echoedPath(parts[i]) + " is a symbolic link");
            }
            throw fail(reason(error));
        }
        if (const auto identity = identityOf(below.get())) {
            for (const FileIdentity& out : keptOut_) {
                if (out.device == identity->first && out.file == identity->second) {
                    throw fail("the folder " + echoedPath(parts[i]) + " is " + out.what);
                }
            }
        }
        // The parent's descriptor passes to below and is closed at the end of this round.
        folder = std::move(below);
    }

    const std::string& file = parts.back();
    struct stat status {};
    // A missing file has nothing to refuse. The rename would replace a link rather than write
    // through it, so a link must be caught here, and checking now refuses the file before its
    // bytes are produced.
    if (::fstatat(folder.get(), file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode)) throw fail("it is a symbolic link");
        if (S_ISDIR(status.st_mode)) throw fail("it is a folder");
        for (const FileIdentity& kept : kept_) {
            if (kept.device == static_cast<std::uint64_t>(status.st_dev) &&
                kept.file == static_cast<std::uint64_t>(status.st_ino)) {
                throw fail("it is " + kept.what);
            }
        }
    }

    std::string temporary;
    Descriptor out;
    // O_EXCL makes the open fail when the name is taken, so an existing file is never reused; each
    // further try gets a new counter value. The file lies in the target's folder because a rename
    // cannot cross file systems.
    while (out.get() < 0) {
        temporary = temporaryName(static_cast<unsigned long>(::getpid()));
        out = Descriptor(::openat(folder.get(), temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno != EEXIST) throw fail(reason(errno));
    }
    try {
        // The function may call the writer many times, and the pieces follow one another in the
        // file. An exception of its own also ends in the handler below.
        produce([&](const void* data, std::size_t size) {
            if (!writeAll(out.get(), static_cast<const char*>(data), size))
                throw fail(reason(errno));
        });
        // Closed before the rename because some file systems report a failed write only at close;
        // the old file is then still in place.
        if (::close(out.release()) != 0) throw fail(reason(errno));
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), file.c_str()) != 0) {
            throw fail(reason(errno));
        }
    } catch (...) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        // Passes on the original exception, whatever its type, once the temporary name is gone.
        throw;
    }
}

#else

// ---------------------------------------------------------------------------------------------
// Windows: each folder and file looked at before it is used

namespace {

std::string reason(DWORD error) { return std::system_category().message(static_cast<int>(error)); }

// Owns one file handle. INVALID_HANDLE_VALUE, not null, means none, as that is what CreateFileW
// returns on failure.
class Handle {
public:
    explicit Handle(HANDLE value) : value_(value) {}
    ~Handle() {
        if (value_ != INVALID_HANDLE_VALUE) CloseHandle(value_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return value_; }
    // The value is taken out before closing, so the destructor does not close it again.
    bool close() { return CloseHandle(std::exchange(value_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE value_;
};

// The file itself, not what a link or junction there points to.
bool identify(const std::filesystem::path& path, std::uint64_t& device, std::uint64_t& file) {
    // Asking for no access rights is enough to read the identity and does not clash with others
    // who have the file open. Backup semantics are needed to open a folder at all.
    Handle handle(CreateFileW(
        path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle.get() == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandle(handle.get(), &information)) {
        return false;
    }
    device = information.dwVolumeSerialNumber;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 2
    // give 0x100000002.
    file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return true;
}

// Where the path leads: links followed, as the file would be opened.
bool identifyTarget(const std::string& path, std::uint64_t& device, std::uint64_t& file) {
    try {
        std::error_code error;
        // Links are resolved first because identify() stops at the link itself. A path that names
        // nothing sets the error and gives false.
        const std::filesystem::path target = std::filesystem::canonical(pathFromUtf8(path), error);
        return !error && identify(target, device, file);
    } catch (const std::filesystem::filesystem_error&) {
        return false;
    }
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    std::uint64_t device = 0, file = 0, otherDevice = 0, otherFile = 0;
    return identifyTarget(first, device, file) && identifyTarget(second, otherDevice, otherFile) &&
           device == otherDevice && file == otherFile;
}

void OutputFolder::keep(const std::string& path, std::string what) {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    if (identifyTarget(path, device, file)) kept_.push_back({device, file, std::move(what)});
}

// On failure rootPath_ stays empty, and that is how write() and keepOut() tell that there is no
// root.
OutputFolder::OutputFolder(std::string root) : root_(std::move(root)) {
    try {
        const std::filesystem::path folder = std::filesystem::absolute(
            root_.empty() ? std::filesystem::path(L".") : pathFromUtf8(root_));
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!std::filesystem::is_directory(folder, error)) {
            rootProblem_ = reason(ERROR_DIRECTORY);
            return;
        }
        // When the links cannot be resolved, canonical returns an empty path, so the absolute one
        // takes its place.
        rootPath_ = utf8FromPath(std::filesystem::canonical(folder, error));
        if (error) rootPath_ = utf8FromPath(folder);
    } catch (const std::filesystem::filesystem_error&) {
        rootProblem_ = "not a name this system can hold";
    }
}

OutputFolder::~OutputFolder() = default;

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    std::swap(root_, other.root_);
    std::swap(rootPath_, other.rootPath_);
    std::swap(rootProblem_, other.rootProblem_);
    std::swap(kept_, other.kept_);
    std::swap(keptOut_, other.keptOut_);
    return *this;
}

void OutputFolder::keepOut(const OutputFolder& folder, std::string what) {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    if (!folder.rootPath_.empty() && identifyTarget(folder.rootPath_, device, file)) {
        keptOut_.push_back({device, file, std::move(what)});
    }
}

void OutputFolder::write(const std::string& name,
                         const std::function<void(const ByteWriter&)>& produce) const {
    const std::string path = pathOf(name);
    auto fail = [&](const std::string& why) -> OutputError {
        return OutputError("cannot write " + path + ": " + why);
    };

    if (rootPath_.empty()) throw fail(rootProblem_);
    std::filesystem::path folder = pathFromUtf8(rootPath_);

    const std::vector<std::string> parts = partsOf(name);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder /= pathFromUtf8(parts[i]);
        // ERROR_ALREADY_EXISTS also comes when a plain file has this name, so the attributes are
        // checked next.
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            throw fail(reason(GetLastError()));
        }
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) throw fail(reason(GetLastError()));
        // The attributes are those of the link itself. A link to a folder carries the directory
        // flag too, so this test must come before that one.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            throw fail("the folder " + echoedPath(parts[i]) + " is a symbolic link");
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw fail(reason(ERROR_DIRECTORY));
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        // Links are ruled out by now, so the identity of the path itself is that of the folder.
        if (identify(folder, device, file)) {
            for (const FileIdentity& out : keptOut_) {
                if (out.device == device && out.file == file) {
                    throw fail("the folder " + echoedPath(parts[i]) + " is " + out.what);
                }
            }
        }
    }

    const std::filesystem::path target = folder / pathFromUtf8(parts.back());
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) throw fail("it is a symbolic link");
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw fail("it is a folder");
        std::uint64_t device = 0;
        std::uint64_t file = 0;
        if (identify(target, device, file)) {
            for (const FileIdentity& kept : kept_) {
                if (kept.device == device && kept.file == file) throw fail("it is " + kept.what);
            }
        }
    }

    std::filesystem::path temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    while (created == INVALID_HANDLE_VALUE) {
        temporary = folder / temporaryName(GetCurrentProcessId());
        // Share mode 0 keeps others from opening the file while it is being filled, and CREATE_NEW
        // fails when the name is taken.
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            throw fail(reason(GetLastError()));
        }
    }
    Handle out(created);
    try {
        produce([&](const void* data, std::size_t size) {
            const char* bytes = static_cast<const char*>(data);
            while (size > 0) {
                // WriteFile counts in 32 bits, so a larger size is cut: 2.5 GiB goes out as 1, 1
                // and 0.5 GiB. A call may also write less than asked, hence the advance by what
                // was written.
                const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
                DWORD written = 0;
                if (!WriteFile(out.get(), bytes, chunk, &written, nullptr) || written == 0) {
                    throw fail(reason(GetLastError()));
                }
                bytes += written;
                size -= written;
            }
        });
        // The handle shares nothing, so it must be closed before the file can be renamed.
        if (!out.close()) throw fail(reason(GetLastError()));
        if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw fail(reason(GetLastError()));
        }
    } catch (...) {
        // An open handle would block the deletion too. The message was built before the throw, so
        // these calls cannot change the reported error.
        out.close();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

#endif

}  // namespace host
