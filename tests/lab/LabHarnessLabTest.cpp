// The lab harness itself: the namespaces, the links, running code and
// programs inside them, and that nothing is left behind.
#include "lab/Command.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Looks for the path alone, so it does not enter the namespace and also answers for a name that
// has been removed.
bool NamespaceExists(const std::string& name) { return access(nfulab::NetnsPath(name).c_str(), F_OK) == 0; }

// A UDP socket made inside the namespace and bound there.
int BoundSocket(const std::string& netns, const char* address, uint16_t port)
{
    // The scope has to cover socket() as well as bind(), since a socket belongs to the namespace
    // its thread was in when it was created.
    nfulab::NetnsScope inside(netns);
    if (!inside.Ok()) return -1;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    // bind() fails for an address that no interface of the namespace has. Tests use the resulting
    // -1 to show that an address is absent.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendTo(int fd, const char* address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == 1;
}

// The sender's address of the next datagram, or "" after a second without one.
std::string ReceiveFrom(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // The socket is blocking, so recvfrom() is called once poll() has reported a datagram;
    // otherwise a lost datagram would hang the test.
    if (poll(&p, 1, 1000) != 1) return "";
    char byte;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    if (recvfrom(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&from), &length) < 0) return "";
    return inet_ntoa(from.sin_addr);
}

bool InterfaceIn(const std::string& netns, const std::string& name)
{
    nfulab::NetnsScope inside(netns);
    // if_nametoindex() searches the calling thread's current namespace, so the lookup has to
    // happen while the scope exists. A namespace that cannot be entered gives false too.
    return inside.Ok() && if_nametoindex(name.c_str()) != 0;
}

TEST(LabHarness, BroadcastFromTheHostReachesTheDeviceSideAndRepliesComeBack)
{
    NFU_REQUIRE_LAB();
    nfulab::Lab lab(nfulab::LabOptions{2, false, 24});
    ASSERT_TRUE(lab.Ok()) << lab.Error();
    // Linux limits an interface name to 16 bytes including the terminating null, which leaves 15
    // characters.
    EXPECT_LT(lab.HostInterface().size(), 16u);
    EXPECT_NE(lab.HostNamespace().find(std::to_string(getpid())), std::string::npos);

    int device = BoundSocket(lab.DeviceNamespace(), "0.0.0.0", 6464);
    // Port 0 lets the kernel choose a free port; getsockname() finds it out below so that the
    // reply can be sent there.
    int host = BoundSocket(lab.HostNamespace(), "0.0.0.0", 0);
    ASSERT_GE(device, 0);
    ASSERT_GE(host, 0);
    // 255.255.255.255 takes the host's default route into the lab.
    ASSERT_TRUE(SendTo(host, "255.255.255.255", 6464));
    EXPECT_EQ(ReceiveFrom(device), nfulab::Lab::kHostAddress);
    // The second device address answers from itself.
    int second = BoundSocket(lab.DeviceNamespace(), lab.DeviceAddress(1).c_str(), 0);
    ASSERT_GE(second, 0);
    sockaddr_in hostAddress{};
    socklen_t length = sizeof hostAddress;
    getsockname(host, reinterpret_cast<sockaddr*>(&hostAddress), &length);
    ASSERT_TRUE(SendTo(second, nfulab::Lab::kHostAddress, ntohs(hostAddress.sin_port)));
    EXPECT_EQ(ReceiveFrom(host), "10.77.0.11");
    for (int fd : {device, host, second}) close(fd);

    // The calling thread is back where it was: the lab's address is not here.
    EXPECT_EQ(BoundSocket("/proc/self/ns/net", nfulab::Lab::kHostAddress, 0), -1);
}

TEST(LabHarness, LinksComeAndGoWhileTheLabRuns)
{
    NFU_REQUIRE_LAB();
    nfulab::Lab lab(nfulab::LabOptions{0, true, 24});
    ASSERT_TRUE(lab.Ok()) << lab.Error();
    ASSERT_EQ(lab.LinkCount(), 2);
    EXPECT_EQ(lab.Link(1).hostAddress, "10.78.0.1");
    EXPECT_EQ(lab.DeviceAddress(0, 1), "10.78.0.10");
    EXPECT_EQ(lab.DeviceAddress(250), "10.77.1.6");  // .255 and .0 are skipped
    EXPECT_TRUE(InterfaceIn(lab.HostNamespace(), lab.HostInterface(1)));

    int third = lab.AddLink(false);
    // The new link takes the next index after 0 and 1. AddLink() hands back that index, which
    // HostInterface() then accepts.
    ASSERT_EQ(third, 2) << lab.Error();
    EXPECT_TRUE(InterfaceIn(lab.HostNamespace(), lab.HostInterface(2)));
    EXPECT_EQ(BoundSocket(lab.HostNamespace(), "10.79.0.1", 0), -1);  // no address asked for

    // Both ends have to go, so the host and the device side are each checked; removing the same
    // link again reports false.
    EXPECT_TRUE(lab.RemoveLink(1));
    EXPECT_FALSE(InterfaceIn(lab.HostNamespace(), lab.HostInterface(1)));
    EXPECT_FALSE(InterfaceIn(lab.DeviceNamespace(), lab.DeviceInterface(1)));
    EXPECT_FALSE(lab.RemoveLink(1));
}

TEST(LabHarness, ProgramsRunInsideANamespaceWithTheirEnvironment)
{
    NFU_REQUIRE_LAB();
    nfulab::Lab lab;
    ASSERT_TRUE(lab.Ok()) << lab.Error();
    std::string error;
    // The shell expands $DISPLAY itself, which shows that the entry reached the program, and ip
    // lists the addresses of the namespace the program runs in.
    auto shell = lab.StartInHost({"sh", "-c", "echo display=$DISPLAY; ip -br -4 addr"}, {"DISPLAY=:42"}, &error);
    ASSERT_TRUE(shell) << error;
    // The exit status stays at -1000 until the end of the program has been noticed, and the output
    // is complete only then.
    ASSERT_TRUE(shell->WaitForExit(5000));
    EXPECT_EQ(shell->ExitStatus(), 0);
    EXPECT_NE(shell->Output().find("display=:42"), std::string::npos);
    EXPECT_NE(shell->Output().find("10.77.0.1/24"), std::string::npos) << shell->Output();

    auto sleeper = lab.StartInDevice({"sleep", "60"});
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(sleeper->Running());
    // sleep does not catch SIGTERM, so it dies of the signal well within the grace time and the
    // status is the negative signal number.
    EXPECT_EQ(sleeper->Stop(2000), -SIGTERM);

    // The exec fails in the child after a successful fork, so this also covers the way back for
    // the error through the status pipe.
    EXPECT_FALSE(lab.StartInHost({"/nonexistent/program"}, {}, &error));
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);
}

TEST(LabHarness, NothingIsLeftBehind)
{
    NFU_REQUIRE_LAB();
    std::string host, device;
    std::unique_ptr<nfulab::LabProcess> forgotten;  // outlives its lab
    {
        nfulab::Lab lab;
        ASSERT_TRUE(lab.Ok()) << lab.Error();
        host = lab.HostNamespace();
        device = lab.DeviceNamespace();
        // A program nobody stopped does not keep the namespace alive.
        forgotten = lab.StartInDevice({"sleep", "60"});
        ASSERT_TRUE(forgotten);
        EXPECT_TRUE(NamespaceExists(host));
    }
    EXPECT_FALSE(NamespaceExists(host));
    EXPECT_FALSE(NamespaceExists(device));

    // A lab of a process that died is removed by the next cleanup.
    pid_t dead = fork();
    // _exit() ends the child without running the test program's exit handlers or flushing its
    // copied output buffers.
    if (dead == 0) _exit(0);
    // Until it is waited for, the dead child remains a zombie and its pid still counts as
    // existing.
    waitpid(dead, nullptr, 0);
    const std::vector<std::string> stale{"nfu-dev-" + std::to_string(dead) + "-0",
                                         "nfu-rtr-" + std::to_string(dead) + "-0"};
    for (const std::string& ns : stale) ASSERT_TRUE(nfulab::Ip("netns add " + ns).Ok());
    nfulab::RemoveStaleLabs();
    for (const std::string& ns : stale) EXPECT_FALSE(NamespaceExists(ns)) << ns;
}

}  // namespace
