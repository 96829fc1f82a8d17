#include "OwnNetworkNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace nfutest {

OwnNetworkNamespace::OwnNetworkNamespace()
{
    m_original = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_original < 0)
        return;
    m_entered = unshare(CLONE_NEWNET) == 0;
    if (m_entered)
        Run("ip link set lo up");
}

OwnNetworkNamespace::~OwnNetworkNamespace()
{
    if (m_entered && setns(m_original, CLONE_NEWNET) != 0)
        std::abort();  // the rest of the process must not run in the wrong namespace
    if (m_original >= 0)
        close(m_original);
}

bool OwnNetworkNamespace::Run(const char* command) const { return m_entered && std::system(command) == 0; }

}  // namespace nfutest
