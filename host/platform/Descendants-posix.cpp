// Descendants on POSIX (Linux): this process a child subreaper, its
// children found in /proc and ended round by round, as their own orphans
// come to it.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Descendants.h"

namespace host {

namespace {

// The parent of the process PID (a name in /proc), or 0.
pid_t parentOf(const char* pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char stat[512];
    const ssize_t size = ::read(file, stat, sizeof stat - 1);
    ::close(file);
    if (size <= 0) return 0;
    stat[size] = '\0';
    // "PID (NAME) STATE PARENT ...": the name may hold anything, the fields
    // after it follow its last ')'.
    const char* name = std::strrchr(stat, ')');
    int parent = 0;
    if (!name || std::sscanf(name + 1, " %*c %d", &parent) != 1) return 0;
    return parent;
}

// Every process whose parent is this one, from every process's stat.
std::vector<pid_t> childrenFromEveryProcess() {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        if (parentOf(entry->d_name) == self) found.push_back(std::atoi(entry->d_name));
    }
    ::closedir(proc);
    return found;
}

// Every process whose parent is this one: each thread's list of its
// children, where the system keeps them (far cheaper than every process's
// stat), else every process's.
std::vector<pid_t> children() {
    DIR* threads = ::opendir("/proc/self/task");
    if (!threads) return childrenFromEveryProcess();
    std::vector<pid_t> found;
    bool listed = true;
    while (const dirent* entry = ::readdir(threads)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/children";
        std::FILE* list = std::fopen(path.c_str(), "re");
        if (!list) {
            listed = false;
            break;
        }
        for (int pid = 0; std::fscanf(list, "%d", &pid) == 1;) found.push_back(pid);
        std::fclose(list);
    }
    ::closedir(threads);
    return listed ? found : childrenFromEveryProcess();
}

}  // namespace

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void endDescendants() {
    // Each round ends this process's children; the processes they started
    // come to this one and are ended in the next.
    for (std::vector<pid_t> found = children(); !found.empty(); found = children()) {
        std::vector<pid_t> ended;
        for (pid_t pid : found) {
            if (::kill(pid, SIGKILL) == 0) ended.push_back(pid);
        }
        // A child that cannot be signalled is not waited for.
        if (ended.empty()) return;
        for (pid_t pid : ended) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

}  // namespace host
