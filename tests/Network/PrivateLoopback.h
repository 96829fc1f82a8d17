// Moves the calling thread into a network namespace of its own, with only the
// loopback interface (brought up), for the lifetime of the object. Sockets
// made meanwhile stay in that namespace after it returns, so a test that
// sends datagrams can prove that nothing it sends can leave the machine.
#pragma once

#include <string>

namespace nfutest {

class PrivateLoopback {
public:
    PrivateLoopback();
    ~PrivateLoopback();
    PrivateLoopback(const PrivateLoopback&) = delete;
    PrivateLoopback& operator=(const PrivateLoopback&) = delete;

    // False when the namespace could not be made (no right to); Why says why.
    bool Ok() const { return m_Ok; }
    const std::string& Why() const { return m_Why; }

private:
    bool Enter();

    int m_OriginalNamespace = -1;
    bool m_Ok = false;
    std::string m_Why;
};

}  // namespace nfutest
