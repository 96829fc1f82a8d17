// Holds UDP port 6464 on all local addresses without address reuse, as
// another program might, in the namespace the calling thread is in.
#pragma once

#include "common/UpdateProtocol.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nfutest {

class PortHolder {
public:
    PortHolder() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(bxProtocol::PORT);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~PortHolder() { Release(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool Bound() const { return m_bound; }
    void Release()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_bound = false;
};

}  // namespace nfutest
