#pragma once

#include <string>

namespace host {

// Makes a folder in the temporary folder (TMPDIR on POSIX, the user's
// temporary folder on Windows) with a name nobody can predict, that only
// this user may enter (mode 0700 on POSIX). Returns its path; throws
// std::runtime_error "cannot make a private folder in DIR: reason".
std::string makePrivateFolder();

}  // namespace host
