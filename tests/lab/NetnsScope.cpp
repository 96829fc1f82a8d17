#include "lab/NetnsScope.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace nfulab {

std::string NetnsPath(const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : "/run/netns/" + name;
}

std::string EnterNetns(const std::string& name)
{
    std::string path = NetnsPath(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    int rc = setns(fd, CLONE_NEWNET);
    int error = errno;
    close(fd);
    if (rc != 0) return "cannot enter " + path + ": " + std::strerror(error);
    return std::string();
}

NetnsScope::NetnsScope(const std::string& name)
{
    // The thread's own namespace, not the process's: another thread may have moved already.
    m_Previous = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_Previous < 0) {
        m_Error = std::string("cannot open the current namespace: ") + std::strerror(errno);
        return;
    }
    m_Error = EnterNetns(name);
    m_Entered = m_Error.empty();
}

NetnsScope::~NetnsScope()
{
    if (m_Entered) setns(m_Previous, CLONE_NEWNET);
    if (m_Previous >= 0) close(m_Previous);
}

}  // namespace nfulab
