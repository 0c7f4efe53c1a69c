#pragma once

// A folder of this system, fixed as it is opened (held open on POSIX, by its
// absolute path on Windows) so that no later change of the current folder
// moves it, and the files below it, reached without following a symbolic
// link (or a Windows reparse point) and written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "File.h"

namespace host {

// The file a path leads to, links followed, if there is one.
std::optional<FileIdentity> identityOf(const std::string& path);

// Why the system refused, in its own words ("Not a directory") or ours
// ("it is a symbolic link").
class FolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the bytes of one file go; throws FolderError when they cannot.
using ByteWriter = std::function<void(const void* data, std::size_t size)>;

class ScratchFile;

class Folder {
public:
    // The folder at PATH ("" is the current one), made when missing. PATH
    // is followed, links and all: it is where the user pointed. Throws
    // FolderError.
    static Folder open(const std::string& path);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;

    FileIdentity identity() const;

    // The folder NAME in this one, made when missing. Throws FolderError,
    // also when it is a link.
    Folder below(const std::string& name) const;

    // What the entry NAME in this folder is, itself and not where it leads.
    enum class Kind { None, Link, Folder, File };
    struct Entry {
        Kind kind = Kind::None;
        FileIdentity identity;  // of a file
    };
    Entry look(const std::string& name) const;

    // Writes the file NAME through a temporary file beside it, renamed into
    // place: `produce` hands the bytes to the writer it gets. On any failure
    // nothing is left behind. Throws FolderError, and what `produce` throws.
    void replace(const std::string& name,
                 const std::function<void(const ByteWriter&)>& produce) const;

    // A file in this folder with no name, gone once closed or once the
    // process ends, however it ends. Throws FolderError.
    ScratchFile scratch() const;

    struct Os;

private:
    explicit Folder(std::unique_ptr<Os> os);

    std::unique_ptr<Os> os_;
};

// Room for what is too large to hold in memory: written to its end, then
// read back from its start.
class ScratchFile {
public:
    ~ScratchFile();
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;

    // Throws FolderError.
    void append(std::string_view bytes);
    // Hands all that was appended to `out`, in pieces. Throws FolderError,
    // and what `out` throws.
    void copyTo(const ByteWriter& out) const;

    struct Os;

private:
    friend class Folder;
    explicit ScratchFile(std::unique_ptr<Os> os);

    std::unique_ptr<Os> os_;
};

}  // namespace host
