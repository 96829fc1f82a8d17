// Moves the calling thread into a fresh network namespace with only the
// loopback interface up, and back when it goes out of scope. Sockets made
// meanwhile stay in the fresh namespace, so whatever the test sends cannot
// reach any other network; commands started meanwhile run there too.
#pragma once

namespace nfulab {
class NetnsScope;
}

namespace nfutest {

class OwnNetworkNamespace {
public:
    OwnNetworkNamespace();
    ~OwnNetworkNamespace();
    OwnNetworkNamespace(const OwnNetworkNamespace&) = delete;
    OwnNetworkNamespace& operator=(const OwnNetworkNamespace&) = delete;

    // False when this machine does not allow it (needs root); tests skip.
    bool Entered() const { return m_entered; }

    // Runs a shell command (e.g. "ip link add ...") inside the namespace;
    // true when it succeeds.
    bool Run(const char* command) const;

private:
    nfulab::NetnsScope* m_scope = nullptr;  // on Linux: the lab's namespace helper (lab/NetnsScope.h)
    bool m_entered = false;
};

}  // namespace nfutest

#define NFU_ENTER_OWN_NETWORK_NAMESPACE(name)                                   \
    nfutest::OwnNetworkNamespace name;                                          \
    if (!name.Entered())                                                        \
    GTEST_SKIP() << "cannot make a network namespace here (needs root)"
