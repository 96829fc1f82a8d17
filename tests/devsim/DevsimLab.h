// A lab with the simulator running in its device namespace and a plain UDP
// client in its host namespace: the program's side, scripted by the test.
#pragma once

#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace devsimtest {

using devsim::Bytes;

inline uint32_t Address(const std::string& dotted)
{
    uint32_t a = 0;
    devsim::ParseDotted(dotted, a);
    return a;
}

struct Datagram {
    Bytes data;
    std::string from;
    uint16_t fromPort = 0;
};

class HostClient {
public:
    // A socket made in the namespace, bound to the port (0: any free port). Ok() tells whether that
    // worked; Error() says why not.
    HostClient(const std::string& netns, uint16_t port)
    {
        nfulab::NetnsScope inside(netns);
        if (!inside.Ok()) {
            m_Error = inside.Error();
            return;
        }
        m_Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_Fd < 0) {
            m_Error = std::string("socket: ") + std::strerror(errno);
            return;
        }
        int on = 1;
        setsockopt(m_Fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (bind(m_Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            m_Error = "bind to port " + std::to_string(port) + ": " + std::strerror(errno);
    }
    ~HostClient()
    {
        if (m_Fd >= 0) close(m_Fd);
    }
    HostClient(const HostClient&) = delete;
    HostClient& operator=(const HostClient&) = delete;

    bool Ok() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    void Send(const Bytes& data, const std::string& to)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(devsim::kPort);
        inet_pton(AF_INET, to.c_str(), &a.sin_addr);
        sendto(m_Fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    // The next datagram from a device, or an empty one after timeoutMs. A client on port 6464
    // hears its own broadcasts too; like the program, it passes over them (they carry a request).
    Datagram Receive(int timeoutMs = 1000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            Datagram d = ReceiveAny(int(std::max<long long>(0, left.count())));
            if (d.data.empty() || devsim::RequestLength(devsim::OpcodeOf(d.data)) == 0) return d;
        }
    }

    // Everything that arrives until nothing more came for quietMs.
    std::vector<Datagram> ReceiveAll(int quietMs = 300)
    {
        std::vector<Datagram> all;
        for (Datagram d = Receive(quietMs); !d.data.empty(); d = Receive(quietMs)) all.push_back(d);
        return all;
    }

    // Sends and returns the first answer.
    Datagram Ask(const Bytes& data, const std::string& to, int timeoutMs = 1000)
    {
        Send(data, to);
        return Receive(timeoutMs);
    }

private:
    Datagram ReceiveAny(int timeoutMs)
    {
        Datagram d;
        pollfd p{m_Fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return d;
        d.data.resize(65536);
        sockaddr_in from{};
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(m_Fd, d.data.data(), d.data.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        d.data.resize(n > 0 ? size_t(n) : 0);
        d.from = inet_ntoa(from.sin_addr);
        d.fromPort = ntohs(from.sin_port);
        return d;
    }

    int m_Fd = -1;
    std::string m_Error;
};

inline Bytes Request(uint16_t opcode, size_t length)
{
    Bytes r = devsim::MakeHeader(opcode);
    r.resize(length, 0);
    return r;
}

// Connect and finish name their target.
inline Bytes Addressed(uint16_t opcode, const std::string& target)
{
    Bytes r = Request(opcode, 12);
    devsim::Put32(r, 8, Address(target));
    return r;
}

inline Bytes WriteBlock(uint32_t number, const Bytes& image, size_t offset)
{
    Bytes r = Request(devsim::OP_WRITE_BLOCK, 526);
    for (int i = 0; i < 4; ++i) r[8 + size_t(i)] = uint8_t(number >> (8 * i));
    devsim::Put16(r, 12, 256);
    for (size_t i = 0; i < 256 && offset + i < image.size(); ++i) r[14 + i] = image[offset + i];
    return r;
}

class DevsimLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        NFU_REQUIRE_LAB();
        m_Lab = std::make_unique<nfulab::Lab>(nfulab::LabOptions{0, true, 24});
        ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
    }

    // A device on the lab's first link (the simulator adds its address there).
    devsim::DeviceConfig Device(const std::string& address, uint16_t serial = 1)
    {
        devsim::DeviceConfig c;
        c.address = Address(address);
        c.serial = serial;
        c.interfaceName = m_Lab->DeviceInterface(0);
        c.faults.rebootMs = 200;
        return c;
    }

    // Starts the simulator with these devices, and the client in the host namespace on port 6464,
    // where the devices answer as real ones do (strict). Lenient: they answer to the sender's port.
    // A fatal failure when either cannot be made: call it inside ASSERT_NO_FATAL_FAILURE.
    void Start(const std::vector<devsim::DeviceConfig>& devices, bool strict = true)
    {
        m_Client.reset();
        m_Simulator.reset();
        devsim::SimulatorOptions options;
        options.devices = devices;
        options.networkNamespace = m_Lab->DeviceNamespace();
        options.strict = strict;
        m_Simulator = std::make_unique<devsim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(m_Simulator->Start(&error)) << error;
        m_Client = std::make_unique<HostClient>(m_Lab->HostNamespace(), devsim::kPort);
        ASSERT_TRUE(m_Client->Ok()) << m_Client->Error();
    }

    std::unique_ptr<nfulab::Lab> m_Lab;
    std::unique_ptr<devsim::Simulator> m_Simulator;
    std::unique_ptr<HostClient> m_Client;
};

}  // namespace devsimtest
