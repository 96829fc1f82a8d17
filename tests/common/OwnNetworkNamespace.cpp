/*
 * Holds a namespace scope on the heap from construction to destruction, and runs shell commands
 * only if entering it succeeded.
 */
#include "OwnNetworkNamespace.h"

#include "lab/NetnsScope.h"

#include <cstdlib>

namespace nfutest {

OwnNetworkNamespace::OwnNetworkNamespace() : m_scope(new nfulab::NetnsScope(nfulab::FreshNetns{}))
{
    m_entered = m_scope->Ok();
}

OwnNetworkNamespace::~OwnNetworkNamespace() { delete m_scope; }

bool OwnNetworkNamespace::Run(const char* command) const { return m_entered && std::system(command) == 0; }

}  // namespace nfutest
