#pragma once

// A folder the user pointed at (for frames, for a report), written into as
// someone else's scenario asks. A name is a relative path inside the folder
// with '/' between folders, checked before the run. The folder is fixed when
// it is made (a later change of the current folder moves nothing); missing
// folders below it are made; no symbolic link below it is followed, at a
// folder or at the file itself; each file is written whole or not at all;
// and the files the run must keep (the scenario, the trace) and the folders
// it must stay out of (a report's) are never written into.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Folder.h"

namespace host {

// "cannot write PATH: reason"
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the folder `first` lies against the folder `second`, whether or not
// they exist yet (links are followed where they do): the same folder,
// inside it, around it, or apart.
enum class Placement { Same, Inside, Around, Apart };
Placement placementOf(const std::string& first, const std::string& second);

// Whether the two paths name one file (one of them may be a link to the
// other); false when either names no file.
bool sameFile(const std::string& first, const std::string& second);

class OutputFolder {
public:
    // An empty root is the current folder. The root is made when missing
    // and fixed now; a root that cannot be made fails the first write.
    explicit OutputFolder(std::string root = {});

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

    // A file with no name in the root, for the file NAME to be made from
    // later. Throws OutputError "cannot write NAME: reason" when it cannot.
    ScratchFile scratchFor(const std::string& name) const;

    // NAME as messages show it: inside the root, '/' between folders.
    std::string pathOf(const std::string& name) const;

private:
    struct Kept {
        FileIdentity identity;
        std::string what;
    };

    // The folder that holds NAME's file, made and checked on the way.
    std::optional<Folder> folderOf(const std::vector<std::string>& parts) const;

    std::string root_;
    std::optional<Folder> folder_;
    std::string rootProblem_;  // why the root could not be made
    std::vector<Kept> kept_;
    std::vector<Kept> keptOut_;
};

}  // namespace host
