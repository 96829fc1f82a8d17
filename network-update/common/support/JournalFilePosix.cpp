/*
 * Appends a line to a shared file under an exclusive flock, and finds the state folder, host and
 * user names from the environment and the system. Failures of the append come back as false with
 * the system's reason in `error`; the lookups return an empty string instead.
 */
#include "common/support/JournalFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkdir -p of the folder that holds `path`.
bool MakeFolderOf(const std::string& path, std::string& error)
{
    // Starts at 1 to skip the root slash: "/a/b/log" creates "/a", then "/a/b", and leaves "log"
    // to open.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

bool bxAppendWholeLine(const std::string& path, const std::string& line, std::string& error)
{
    if (!MakeFolderOf(path, error))
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Waits for other holders. The lock is advisory: it holds back only processes that call flock
    // too.
    bool ok = flock(fd, LOCK_EX) == 0;
    if (ok) {
        const ssize_t written = write(fd, line.data(), line.size());
        ok = written == ssize_t(line.size()) && fsync(fd) == 0;
        // A short write is no error to the system and leaves errno unset, so a reason is supplied
        // here.
        if (!ok && written >= 0 && written < ssize_t(line.size()))
            errno = ENOSPC;
    }
    // Read before close, which may change errno.
    if (!ok)
        error = std::strerror(errno);
    close(fd);  // also gives up the lock
    return ok;
}

std::string bxStateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative path is ignored, as if the variable were not set.
    if (state && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return home && home[0] ? std::string(home) + "/.local/state" : std::string();
}

std::string bxHostName()
{
    char name[256] = {};
    // The last byte is held back, so a name cut to fit still ends in NUL.
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

std::string bxUserName()
{
    const passwd* user = getpwuid(geteuid());
    if (user && user->pw_name)
        return user->pw_name;
    const char* name = std::getenv("USER");
    return name ? name : "";
}
