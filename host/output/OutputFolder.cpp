/*
 * Resolves relative names to files under one root folder and refuses a write that would land on a
 * protected file or in a protected folder. The constructor opens the root once, and every later
 * step starts from that open folder rather than from its path. Protected items are registered
 * first and compared by identity, so another spelling of a path still matches. A write splits the
 * name, descends folder by folder, inspects the target and only then replaces it; folder errors on
 * the way become OutputError.
 */
#include "OutputFolder.h"

#include <filesystem>

#include "Escape.h"
#include "Failure.h"
#include "Utf8Path.h"

namespace host {

namespace {

// The folders of a checked name, then its file name last.
std::vector<std::string> partsOf(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        // With no slash left the count is huge and substr stops at the end of the name: "a/b.png"
        // gives "a", then "b.png".
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

Placement placementOf(const std::string& first, const std::string& second) {
    // Absolute, links resolved as far as they exist, no trailing separator.
    const auto resolved = [](const std::string& folder) {
        std::filesystem::path path =
            std::filesystem::weakly_canonical(std::filesystem::absolute(pathFromUtf8(folder)))
                .lexically_normal();
        // Normalizing "/x/out/" keeps an empty last part, which would make it differ from
        // "/x/out".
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
        const std::filesystem::path relative = inner.lexically_relative(outer);
        // From /a/b, /a/b/c is "c" (within) and /a/x is "../x" (not). Equal paths give ".", which
        // would pass too, so equality is tested first.
        return !relative.empty() && *relative.begin() != "..";
    };
    if (one == other) return Placement::Same;
    if (within(one, other)) return Placement::Inside;
    if (within(other, one)) return Placement::Around;
    return Placement::Apart;
}

bool sameFile(const std::string& first, const std::string& second) {
    const std::optional<FileIdentity> one = identityOf(first);
    // Two empty optionals compare equal, so without the first test two missing files would count
    // as the same.
    return one && one == identityOf(second);
}

OutputFolder::OutputFolder(std::string root) : root_(std::move(root)) {
    try {
        folder_ = Folder::open(root_);
    } catch (const FolderError& error) {
        rootProblem_ = error.what();
    }
}

void OutputFolder::keep(const std::string& path, std::string what) {
    if (const std::optional<FileIdentity> identity = identityOf(path)) {
        kept_.push_back({*identity, std::move(what)});
    }
}

void OutputFolder::keepOut(const OutputFolder& folder, std::string what) {
    if (folder.folder_) keptOut_.push_back({folder.folder_->identity(), std::move(what)});
}

std::string OutputFolder::pathOf(const std::string& name) const {
    if (root_.empty()) return echoedPath(name);
    return echoedPath(root_) + (root_.back() == '/' ? "" : "/") + echoedPath(name);
}

// Empty when the name has no folder part; the caller then uses the root. Each level is checked
// before the next is opened, so nothing is made beneath a kept-out folder.
std::optional<Folder> OutputFolder::folderOf(const std::vector<std::string>& parts) const {
    std::optional<Folder> below;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        below = (below ? *below : *folder_).below(parts[i]);
        for (const Kept& out : keptOut_) {
            if (below->identity() == out.identity) {
                throw FolderError("the folder " + echoedPath(parts[i]) + " is " + out.what);
            }
        }
    }
    return below;
}

void OutputFolder::write(const std::string& name,
                         const std::function<void(const ByteWriter&)>& produce) const {
    try {
        if (!folder_) throw FolderError(rootProblem_);
        const std::vector<std::string> parts = partsOf(name);
        const std::optional<Folder> below = folderOf(parts);
        // Refers into `below`, which must live until the replace is done.
        const Folder& folder = below ? *below : *folder_;
        const Folder::Entry entry = folder.look(parts.back());
        if (entry.kind == Folder::Kind::Link) throw FolderError("it is a symbolic link");
        if (entry.kind == Folder::Kind::Folder) throw FolderError("it is a folder");
        for (const Kept& kept : kept_) {
            if (entry.kind == Folder::Kind::File && entry.identity == kept.identity) {
                throw FolderError("it is " + kept.what);
            }
        }
        folder.replace(parts.back(), produce);
    } catch (const FolderError& error) {
        throw OutputError(cannotWrite(pathOf(name), error.what()));
    }
}

// The name serves only the error message.
ScratchFile OutputFolder::scratchFor(const std::string& name) const {
    try {
        if (!folder_) throw FolderError(rootProblem_);
        return folder_->scratch();
    } catch (const FolderError& error) {
        throw OutputError(cannotWrite(pathOf(name), error.what()));
    }
}

}  // namespace host
