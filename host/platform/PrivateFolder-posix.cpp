/*
 * Makes one new folder under TMPDIR or /tmp and returns its path; nothing here removes it again.
 */
#include "PrivateFolder.h"

#include <stdexcept>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

std::string makePrivateFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset: used as it is, it would put the folder in the root.
    const bool given = fromEnvironment && *fromEnvironment;
    const std::string parent = given ? fromEnvironment : "/tmp";
    std::string pattern = parent + "/korvane-validate-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable copy ending in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks an unused random name and makes the folder with mode 0700.
    if (!mkdtemp(name.data())) {
        throw std::runtime_error("cannot make a private folder in " + parent +
                                 (given ? " (TMPDIR)" : "") + ": " + std::strerror(errno));
    }
    return name.data();
}

}  // namespace host
