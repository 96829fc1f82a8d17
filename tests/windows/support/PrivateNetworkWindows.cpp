// On Windows a process cannot make a network namespace of its own. Under
// Wine every socket lives in the wineserver, so the test process's network
// is the namespace the wineserver runs in: tests/windows/wine-run starts it
// in one of its own and says so in NFU_ISOLATED_NETWORK. Without that, a test
// process would bind UDP 6464 and send on the machine's real network, so it
// refuses to run.
#include "support/PrivateNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nfutest {

bool EnterPrivateNetworkNamespace(std::string* why)
{
    const char* isolated = std::getenv("NFU_ISOLATED_NETWORK");
    if (!isolated || std::strcmp(isolated, "1") != 0) {
        std::fprintf(stderr, "The Windows tests run only under tests/windows/wine-run, whose wineserver has a "
                             "network namespace of its own (NFU_ISOLATED_NETWORK=1 is not set).\n");
        std::exit(2);
    }
    if (why)
        *why = "the network is the wineserver's namespace";
    return false;
}

}  // namespace nfutest
