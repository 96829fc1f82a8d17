#include "lab/Lab.h"

#include "lab/Command.h"
#include "lab/NetnsScope.h"

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace nfulab {

namespace {

std::atomic<int> g_LabCounter{0};

std::string Dotted(uint32_t address)
{
    in_addr a{htonl(address)};
    return inet_ntoa(a);
}

uint32_t Parse(const std::string& dotted)
{
    in_addr a{};
    return inet_aton(dotted.c_str(), &a) ? ntohl(a.s_addr) : 0;
}

uint32_t LinkSubnet(int link) { return (10u << 24) | (uint32_t(77 + link) << 16); }

// Writes a sysctl of the calling thread's namespace (/proc/sys/net follows the thread).
void WriteSysctl(const std::string& path, const char* value)
{
    std::ofstream out("/proc/sys/" + path);
    out << value;
}

// A quiet lab: no IPv6 chatter, no reverse-path filter between its own links; and removing one
// device address never takes the others of its subnet with it.
void TuneNamespace(const std::string& netns)
{
    NetnsScope inside(netns);
    if (!inside.Ok()) return;
    for (const char* scope : {"all", "default"}) {
        WriteSysctl(std::string("net/ipv4/conf/") + scope + "/rp_filter", "0");
        WriteSysctl(std::string("net/ipv4/conf/") + scope + "/promote_secondaries", "1");
        WriteSysctl(std::string("net/ipv6/conf/") + scope + "/disable_ipv6", "1");
    }
}

}  // namespace

Lab::Lab(const LabOptions& options)
{
    static std::once_flag staleLabsRemoved;
    std::call_once(staleLabsRemoved, [] { RemoveStaleLabs(); });
    m_Number = g_LabCounter++;
    std::string id = std::to_string(getpid()) + "-" + std::to_string(m_Number);
    m_HostNs = "nfu-host-" + id;
    m_DeviceNs = "nfu-dev-" + id;
    m_Ok = Build(options);
}

Lab::~Lab() { Teardown(); }

bool Lab::Fail(const std::string& what, const std::string& output)
{
    if (m_Error.empty()) m_Error = what + (output.empty() ? "" : ": " + output);
    return false;
}

bool Lab::RunBatch(const std::string& netns, const std::vector<std::string>& lines, const char* what)
{
    CommandResult r = IpBatch(netns, lines);
    return r.Ok() || Fail(what, r.output);
}

bool Lab::Build(const LabOptions& options)
{
    for (const std::string& ns : {m_HostNs, m_DeviceNs}) {
        CommandResult r = Ip("netns add " + ns);
        if (!r.Ok()) return Fail("ip netns add " + ns, r.output);
        TuneNamespace(ns);
    }
    if (!RunBatch(m_HostNs, {"link set lo up"}, "host loopback")) return false;
    if (!RunBatch(m_DeviceNs, {"link set lo up"}, "device loopback")) return false;
    if (CreateLink(true, options.prefix) != 0) return false;
    const LabLink& first = m_Links[0];
    if (!RunBatch(m_HostNs, {"route add default dev " + first.hostInterface}, "host default route")) return false;
    if (!RunBatch(m_DeviceNs, {"route add default dev " + first.deviceInterface}, "device default route"))
        return false;
    if (options.secondInterface && AddLink() < 0) return false;
    std::vector<std::string> devices;
    for (int i = 0; i < options.deviceAddresses; ++i) devices.push_back(DeviceAddress(i));
    return devices.empty() || AddDeviceAddresses(devices);
}

int Lab::AddLink(bool withHostAddress) { return CreateLink(withHostAddress, 24); }

int Lab::CreateLink(bool withHostAddress, int prefix)
{
    LabLink link;
    link.index = int(m_Links.size());
    link.prefix = prefix;
    std::string suffix = std::to_string(getpid()) + "x" + std::to_string(m_Number % 1000) + char('a' + link.index % 26);
    link.hostInterface = "nh" + suffix;
    link.deviceInterface = "nd" + suffix;
    // Both ends are made directly inside their namespaces: nothing is ever left in the caller's.
    CommandResult r = Ip("link add name " + link.hostInterface + " netns " + m_HostNs + " type veth peer name " +
                         link.deviceInterface + " netns " + m_DeviceNs);
    if (!r.Ok()) return Fail("ip link add " + link.hostInterface, r.output), -1;
    std::vector<std::string> host{"link set " + link.hostInterface + " up"};
    if (withHostAddress) {
        link.hostAddress = Dotted(LinkSubnet(link.index) | 1);
        host.push_back("addr add " + link.hostAddress + "/" + std::to_string(prefix) + " brd + dev " +
                       link.hostInterface);
    }
    if (!RunBatch(m_HostNs, host, "host side of a link")) return -1;
    if (!RunBatch(m_DeviceNs, {"link set " + link.deviceInterface + " up"}, "device side of a link")) return -1;
    link.present = true;
    m_Links.push_back(link);
    return link.index;
}

bool Lab::RemoveLink(int index)
{
    if (index < 0 || index >= LinkCount() || !m_Links[size_t(index)].present) return false;
    CommandResult r = Ip("-n " + m_HostNs + " link del " + m_Links[size_t(index)].hostInterface);
    if (!r.Ok()) return Fail("ip link del", r.output);
    m_Links[size_t(index)].present = false;
    return true;
}

std::string Lab::DeviceAddress(int n, int link) const
{
    uint32_t address = LinkSubnet(link) | 10;
    for (int i = 0; i < n; ++i) {
        do {
            ++address;
        } while ((address & 0xFF) == 0 || (address & 0xFF) == 0xFF);
    }
    return Dotted(address);
}

bool Lab::AddDeviceAddress(const std::string& address, int link, int prefix)
{
    return AddDeviceAddresses({address}, link, prefix);
}

bool Lab::AddDeviceAddresses(const std::vector<std::string>& addresses, int link, int prefix)
{
    if (link < 0 || link >= LinkCount()) return Fail("no such link", std::to_string(link));
    if (prefix < 0) prefix = Link(link).prefix;
    std::vector<std::string> lines;
    for (const std::string& a : addresses) {
        if (Parse(a) == 0) return Fail("not an IPv4 address", a);
        lines.push_back("addr add " + a + "/" + std::to_string(prefix) + " brd + dev " + Link(link).deviceInterface);
    }
    return RunBatch(m_DeviceNs, lines, "device addresses");
}

bool Lab::RemoveDeviceAddress(const std::string& address, int link, int prefix)
{
    if (link < 0 || link >= LinkCount()) return Fail("no such link", std::to_string(link));
    if (prefix < 0) prefix = Link(link).prefix;
    return RunBatch(m_DeviceNs,
                    {"addr del " + address + "/" + std::to_string(prefix) + " dev " + Link(link).deviceInterface},
                    "removing a device address");
}

std::unique_ptr<LabProcess> Lab::StartInHost(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& environment, std::string* error) const
{
    return LabProcess::Start(m_HostNs, argv, environment, error);
}

std::unique_ptr<LabProcess> Lab::StartInDevice(const std::vector<std::string>& argv,
                                               const std::vector<std::string>& environment, std::string* error) const
{
    return LabProcess::Start(m_DeviceNs, argv, environment, error);
}

void Lab::Teardown()
{
    for (const std::string& ns : {m_HostNs, m_DeviceNs}) {
        if (access(NetnsPath(ns).c_str(), F_OK) != 0) continue;
        // A program a test forgot to stop would keep the namespace (and its veths) alive.
        KillProcessesIn(ns);
        Ip("netns del " + ns);
    }
}

}  // namespace nfulab
