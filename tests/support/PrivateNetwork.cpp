/*
 * Detaches the process into a new network namespace, then switches on its loopback interface with
 * ioctl calls on a short-lived socket.
 */
#include "support/PrivateNetwork.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nfutest {

bool EnterPrivateNetworkNamespace(std::string* why)
{
    auto fail = [why](const char* what) {
        if (why)
            *why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    if (unshare(CLONE_NEWNET) != 0)
        return fail("unshare(CLONE_NEWNET)");
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    // The current flags were read first because SIOCSIFFLAGS writes the whole set; only IFF_UP is
    // added.
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up || fail("bringing lo up");
}

}  // namespace nfutest
