#pragma once

// A folder the user pointed at (for frames, for a report), written into as
// someone else's scenario asks. A name is a relative path inside the folder
// with '/' between folders, checked before the run. Missing folders below
// the folder are made; no symbolic link (or Windows reparse point) below it
// is followed, at a folder or at the file itself; each file is written to a
// temporary file beside it and renamed into place, so a failed write never
// leaves a partly written file; and the files the run must keep (the
// scenario, the trace) are never overwritten.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// "cannot write PATH: reason"
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the bytes of one file go; throws OutputError when they cannot.
using ByteWriter = std::function<void(const void* data, std::size_t size)>;

// Whether the two paths name one file (one of them may be a link to the
// other); false when either names no file.
bool sameFile(const std::string& first, const std::string& second);

// Where the folder `first` lies against the folder `second`, whether or not
// they exist yet (links are followed where they do): the same folder,
// inside it, around it, or apart.
enum class Placement { Same, Inside, Around, Apart };
Placement placementOf(const std::string& first, const std::string& second);

class OutputFolder {
public:
    // An empty root is the current folder. The root is made when missing
    // and fixed now (held open on POSIX, made absolute on Windows), so that
    // no later change of the current folder moves it; a root that cannot be
    // made fails the first write.
    explicit OutputFolder(std::string root = {});
    ~OutputFolder();
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;

    // A file the run must never overwrite, such as "the scenario"; a path
    // that names no file yet is ignored.
    void keep(const std::string& path, std::string what);
    // A folder below the root the run must never write into, such as "the
    // report folder".
    void keepOut(const OutputFolder& folder, std::string what);

    // Writes the file NAME: `produce` hands its bytes to the writer it gets.
    // Throws OutputError, and leaves no file behind, when it cannot.
    void write(const std::string& name,
               const std::function<void(const ByteWriter&)>& produce) const;

    // NAME as messages show it: inside the root, '/' between folders.
    std::string pathOf(const std::string& name) const;

private:
    struct FileIdentity {
        std::uint64_t device;
        std::uint64_t file;
        std::string what;
    };

    std::string root_;
    // The root as fixed at start: its descriptor on POSIX, its absolute
    // path on Windows; or why it could not be made.
    int rootDescriptor_ = -1;
    std::string rootPath_;  // on Windows
    std::string rootProblem_;
    std::vector<FileIdentity> kept_;
    std::vector<FileIdentity> keptOut_;
};

}  // namespace host
