// A Windows process cannot enter a network namespace: the tests that need a
// fresh one (and the ip command in it) skip themselves here.
#include "../../common/OwnNetworkNamespace.h"

namespace nfutest {

OwnNetworkNamespace::OwnNetworkNamespace() {}

OwnNetworkNamespace::~OwnNetworkNamespace() {}

bool OwnNetworkNamespace::Run(const char*) const { return false; }

}  // namespace nfutest
