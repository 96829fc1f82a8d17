// Holds UDP port 6464 on all local addresses without address reuse, as
// another program might, in the namespace the calling thread is in.
#pragma once

#include "common/protocol/UpdateProtocol.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace nfutest {

// Opens and binds in the constructor, so the port is either held from the start or not at all.
// Copying is deleted because two owners would close the same handle twice.
class PortHolder {
public:
    PortHolder() : m_fd(Open())
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(bxProtocol::PORT);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        // If socket() failed, the && stops here and bind is not called with the invalid handle.
        m_bound = m_fd != kNone && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~PortHolder() { Release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // Keeps the constructor's result: it stays true after Release(), when the port is free again.
    bool Bound() const { return m_bound; }
    void Release()
    {
        if (m_fd != kNone)
            Close(m_fd);
        // Makes a second call, such as the destructor's after an explicit Release(), do nothing.
        m_fd = kNone;
    }

private:
#ifdef _WIN32
    using Handle = SOCKET;
    static constexpr Handle kNone = INVALID_SOCKET;
    static Handle Open() { return socket(AF_INET, SOCK_DGRAM, 0); }
    static void Close(Handle handle) { closesocket(handle); }
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
    static Handle Open() { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
    static void Close(Handle handle) { close(handle); }
#endif

    Handle m_fd;
    bool m_bound = false;
};

}  // namespace nfutest
