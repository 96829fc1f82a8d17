/*
 * Puts the calling thread into a new network namespace and returns it to the old one on
 * destruction. Enter opens the current namespace before unshare, since that descriptor is the way
 * back, then brings loopback up and checks that no other interface exists. Creation and
 * destruction must happen on the same thread, because unshare and setns act on the caller.
 */
#include "PrivateLoopback.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nfutest {
namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool BringLoopbackUp(std::string& why)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        why = SystemError("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first because SIOCSIFFLAGS writes the whole set; IFF_UP is added to what
    // is already there.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (!ok)
        why = SystemError("bringing lo up");
    // The message is built before this call, as close may change errno.
    close(fd);
    return ok;
}

bool OnlyLoopbackExists(std::string& why)
{
    struct if_nameindex* names = if_nameindex();
    if (!names) {
        why = SystemError("if_nameindex");
        return false;
    }
    bool onlyLoopback = true;
    // The array ends with an entry whose index is 0.
    for (struct if_nameindex* entry = names; entry->if_index != 0; ++entry)
        if (std::strcmp(entry->if_name, "lo") != 0) {
            onlyLoopback = false;
            why = std::string("unexpected interface in the new namespace: ") + entry->if_name;
        }
    if_freenameindex(names);
    return onlyLoopback;
}

}  // namespace

PrivateLoopback::PrivateLoopback() { m_Ok = Enter(); }

bool PrivateLoopback::Enter()
{
    m_OriginalNamespace = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_OriginalNamespace < 0) {
        m_Why = SystemError("opening the current network namespace");
        return false;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        m_Why = SystemError("unshare(CLONE_NEWNET)");
        close(m_OriginalNamespace);
        m_OriginalNamespace = -1;
        return false;
    }
    // A failure here comes after the move, so the descriptor stays open and the destructor still
    // restores the old namespace.
    return BringLoopbackUp(m_Why) && OnlyLoopbackExists(m_Why);
}

PrivateLoopback::~PrivateLoopback()
{
    if (m_OriginalNamespace < 0)
        return;
    if (setns(m_OriginalNamespace, CLONE_NEWNET) != 0)
        std::abort();  // the rest of the process must not run in the wrong namespace
    close(m_OriginalNamespace);
}

}  // namespace nfutest
