// A Windows process cannot make a network namespace. Under Wine every socket
// lives in the wineserver, and tests/windows/wine-run starts that in a
// namespace of its own with loopback alone (NFU_ISOLATED_NETWORK=1), so the
// whole test process already has what the tests ask for: they run in it, one
// after the other. There is no ip command to change it: Run fails.
#include "../../common/OwnNetworkNamespace.h"

#include <cstdlib>
#include <cstring>

namespace nfutest {

OwnNetworkNamespace::OwnNetworkNamespace()
{
    const char* isolated = std::getenv("NFU_ISOLATED_NETWORK");
    m_entered = isolated && std::strcmp(isolated, "1") == 0;
}

OwnNetworkNamespace::~OwnNetworkNamespace() {}

bool OwnNetworkNamespace::Run(const char*) const { return false; }

}  // namespace nfutest
