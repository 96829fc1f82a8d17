/*
 * Clears away the network namespaces of test processes that no longer run, told by the process id
 * in the namespace name.
 */
#include "lab/Command.h"
#include "lab/Lab.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <regex>

namespace nfulab {

namespace {

// Signal 0 only probes; EPERM means the process exists but belongs to another user.
bool ProcessAlive(long pid) { return kill(pid_t(pid), 0) == 0 || errno == EPERM; }

}  // namespace

int RemoveStaleLabs()
{
    static const std::regex labName("nfu-(host|dev|rtr|probe)-([0-9]+)-[0-9]+");
    DIR* dir = opendir("/run/netns");
    if (!dir) return 0;
    // Collected first, so the directory does not change while it is read.
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        std::cmatch m;
        if (std::regex_match(entry->d_name, m, labName) && !ProcessAlive(std::stol(m[2].str())))
            stale.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& ns : stale) {
        KillProcessesIn(ns);
        Ip("netns del " + ns);
    }
    return int(stale.size());
}

}  // namespace nfulab
