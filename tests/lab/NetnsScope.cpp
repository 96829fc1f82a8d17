/*
 * Switches the calling thread between network namespaces. Both constructors first keep a
 * descriptor of the current namespace, then enter a named one or make a new one; the destructor
 * uses that descriptor to go back. Errors are kept as text, and an empty text means success. Since
 * the switch concerns one thread, a scope must be destroyed on the thread that created it.
 */
#include "lab/NetnsScope.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nfulab {

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Empty on success.
std::string BringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SystemError("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The present flags are read first so that IFF_UP is added to them instead of replacing them.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    // The text is made before close(), which could change errno.
    const std::string error = ok ? std::string() : SystemError("bringing lo up");
    close(fd);
    return error;
}

// Empty when loopback is the namespace's only interface.
std::string OnlyLoopback()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return SystemError("if_nameindex");
    std::string error;
    // The array ends with an entry whose index is 0.
    for (struct if_nameindex* entry = names; entry->if_index != 0; ++entry)
        if (std::strcmp(entry->if_name, "lo") != 0)
            error = std::string("unexpected interface in the new namespace: ") + entry->if_name;
    if_freenameindex(names);
    return error;
}

}  // namespace

std::string NetnsPath(const std::string& name)
{
    // "lab" becomes "/run/netns/lab", while "/proc/self/ns/net" stays as it is.
    return !name.empty() && name[0] == '/' ? name : "/run/netns/" + name;
}

std::string EnterNetns(const std::string& name)
{
    std::string path = NetnsPath(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    int rc = setns(fd, CLONE_NEWNET);
    // Kept because close() may overwrite the errno of setns().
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

NetnsScope::NetnsScope(FreshNetns)
{
    m_Previous = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_Previous < 0) {
        m_Error = SystemError("cannot open the current namespace");
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        m_Error = SystemError("unshare(CLONE_NEWNET)");
        return;
    }
    // Set before the checks below: even if one of them fails, the thread has already moved and the
    // destructor must bring it back.
    m_Entered = true;
    m_Error = BringLoopbackUp();
    if (m_Error.empty())
        m_Error = OnlyLoopback();
}

NetnsScope::~NetnsScope()
{
    // The rest of the process must not run in the wrong namespace.
    if (m_Entered && setns(m_Previous, CLONE_NEWNET) != 0)
        std::abort();
    // Closed last, as setns() above still needs it.
    if (m_Previous >= 0) close(m_Previous);
}

}  // namespace nfulab
