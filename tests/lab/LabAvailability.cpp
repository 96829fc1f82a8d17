/*
 * Finds out whether this machine can build labs by creating and deleting a namespace, and
 * remembers the answer.
 */
#include "lab/LabAvailability.h"

#include "lab/Command.h"

#include <mutex>
#include <unistd.h>

namespace nfulab {

namespace {

std::string Probe()
{
    // Being root is not enough, as a container may withhold the capabilities; hence the real
    // attempt below.
    if (geteuid() != 0) return "not running as root (ip netns needs CAP_SYS_ADMIN and CAP_NET_ADMIN)";
    CommandResult version = RunCommand({"ip", "-V"});
    if (version.exitCode == 127 || version.exitCode < 0) return "the ip command (iproute2) is missing";
    std::string name = "nfu-probe-" + std::to_string(getpid()) + "-0";
    CommandResult added = Ip("netns add " + name);
    if (!added.Ok()) return "ip netns add failed: " + added.output;
    CommandResult removed = Ip("netns del " + name);
    if (!removed.Ok()) return "ip netns del failed: " + removed.output;
    return std::string();
}

}  // namespace

// Empty means labs work. The probe runs once per process, and concurrent callers wait for it.
const std::string& LabUnavailableReason()
{
    static std::once_flag once;
    static std::string reason;
    std::call_once(once, [] { reason = Probe(); });
    return reason;
}

}  // namespace nfulab
