/*
 * Builds a small network out of Linux network namespaces by running ip commands, and takes it
 * apart again. The constructor picks names from the process id and a counter, then Build makes the
 * namespaces, the first link, the default routes, the router if one is asked for, a second link
 * and the device addresses, in that order, because later steps use the names and interfaces of
 * earlier ones. A step that fails records its message through Fail and ends the build, which
 * leaves the lab not Ok but still destructible. Address helpers compute in host byte order and
 * turn into dotted text at the end.
 */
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

// Atomic, so that labs made at the same time on different threads still get different numbers and
// therefore different names.
std::atomic<int> g_LabCounter{0};

// Takes host byte order. inet_ntoa returns a shared buffer, which the conversion to std::string
// copies before a later call overwrites it.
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

uint32_t RoutedSubnet(int subnet) { return (10u << 24) | (100u << 16) | (uint32_t(subnet) << 8); }

// Fixed hardware addresses on the routed link (locally administered): the permanent neighbour
// entries name them, and no other segment sees them.
constexpr const char* kRouterRoutedMac = "02:00:0a:64:00:01";
// One hardware address answers for all routed devices, since their addresses sit on the same
// interface of the device namespace.
constexpr const char* kDeviceRoutedMac = "02:00:0a:64:00:02";

// Writes a sysctl of the calling thread's namespace (/proc/sys/net follows the thread).
void WriteSysctl(const std::string& path, const char* value)
{
    // A failed write passes silently here, so a kernel without one of these entries does not stop
    // the build. SetBroadcastForwarding, whose result matters, checks its own writes.
    std::ofstream out("/proc/sys/" + path);
    out << value;
}

// A quiet lab: no IPv6 chatter, no reverse-path filter between its own links; and removing one
// device address never takes the others of its subnet with it.
void TuneNamespace(const std::string& netns)
{
    NetnsScope inside(netns);
    if (!inside.Ok()) return;
    // Interfaces made later copy "default", so this has to run before any link is created. "all"
    // is needed as well: for rp_filter the kernel applies the larger of the "all" value and the
    // interface's own.
    for (const char* scope : {"all", "default"}) {
        WriteSysctl(std::string("net/ipv4/conf/") + scope + "/rp_filter", "0");
        WriteSysctl(std::string("net/ipv4/conf/") + scope + "/promote_secondaries", "1");
        WriteSysctl(std::string("net/ipv6/conf/") + scope + "/disable_ipv6", "1");
    }
}

}  // namespace

Lab::Lab(const LabOptions& options)
{
    // Cleans up once per process, before its first lab; call_once makes other threads'
    // constructors wait until that is done.
    static std::once_flag staleLabsRemoved;
    std::call_once(staleLabsRemoved, [] { RemoveStaleLabs(); });
    m_Number = g_LabCounter++;
    std::string id = std::to_string(getpid()) + "-" + std::to_string(m_Number);
    m_HostNs = "nfu-host-" + id;
    m_DeviceNs = "nfu-dev-" + id;
    // An empty router name means a lab without a router, and the other methods test for exactly
    // that.
    if (options.routedSubnets > 0) m_RouterNs = "nfu-rtr-" + id;
    // A failed build does not throw, so the destructor still runs and removes whatever was made up
    // to that point.
    m_Ok = Build(options);
}

Lab::~Lab() { Teardown(); }

bool Lab::Fail(const std::string& what, const std::string& output)
{
    // Keeps the first message, as later failures tend to follow from it. The constant false lets
    // callers write "return Fail(...)" or "ok || Fail(...)".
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
    // Checked before anything is created, and K must fit the third byte of 10.100.K.0.
    if (options.routedSubnets < 0 || options.routedSubnets > kMaxRoutedSubnets)
        return Fail("routed subnets", "between 0 and " + std::to_string(kMaxRoutedSubnets));
    for (const std::string& ns : {m_HostNs, m_DeviceNs, m_RouterNs}) {
        if (ns.empty()) continue;
        CommandResult r = Ip("netns add " + ns);
        if (!r.Ok()) return Fail("ip netns add " + ns, r.output);
        // Must come before the links, which inherit these settings when they are made.
        TuneNamespace(ns);
        if (!RunBatch(ns, {"link set lo up"}, "loopback")) return false;
    }
    // The first link must get index 0: BuildRouter, RouterAddress and the default routes below
    // rely on it.
    if (CreateLink(true, options.prefix, !m_RouterNs.empty()) != 0) return false;
    const LabLink& first = m_Links[0];
    // A default route with a device and no gateway treats all destinations as directly attached,
    // so no router address is needed.
    if (!RunBatch(m_HostNs, {"route add default dev " + first.hostInterface}, "host default route")) return false;
    if (!RunBatch(m_DeviceNs, {"route add default dev " + first.deviceInterface}, "device default route"))
        return false;
    // Needs the first link in place, since the router's bridge takes over the ports that
    // CreateLink made for it.
    if (!m_RouterNs.empty() && !BuildRouter(options)) return false;
    if (options.secondInterface && AddLink() < 0) return false;
    // Collected first and added in one batch, which is far quicker than one ip command per
    // address.
    std::vector<std::string> devices;
    for (int i = 0; i < options.deviceAddresses; ++i) devices.push_back(DeviceAddress(i));
    return devices.empty() || AddDeviceAddresses(devices);
}

int Lab::AddLink(bool withHostAddress) { return CreateLink(withHostAddress, 24); }

int Lab::CreateLink(bool withHostAddress, int prefix, bool throughRouter)
{
    LabLink link;
    link.index = int(m_Links.size());
    link.prefix = prefix;
    // Interface names may have at most 15 characters. With a seven-digit process id, "nh", the id,
    // "x", three digits and the link letter make 14, hence the counter modulo 1000.
    std::string id = std::to_string(getpid()) + "x" + std::to_string(m_Number % 1000);
    std::string suffix = id + char('a' + link.index % 26);
    link.hostInterface = "nh" + suffix;
    link.deviceInterface = "nd" + suffix;
    // Both ends are made directly inside their namespaces: nothing is ever left in the caller's.
    if (throughRouter) {
        // Two pairs, whose router ends become ports of the router's bridge (see BuildRouter).
        for (const auto& end : {std::make_pair(link.hostInterface + " netns " + m_HostNs, 'h'),
                                std::make_pair(link.deviceInterface + " netns " + m_DeviceNs, 'd')}) {
            // The router ends are named "nu", the id, then h or d. BuildRouter rebuilds these
            // names to find them, so both places must agree.
            CommandResult r = Ip("link add name " + end.first + " type veth peer name nu" + id + end.second +
                                 " netns " + m_RouterNs);
            // The comma operator records the error, then returns -1.
            if (!r.Ok()) return Fail("ip link add " + end.first, r.output), -1;
        }
    } else {
        CommandResult r = Ip("link add name " + link.hostInterface + " netns " + m_HostNs + " type veth peer name " +
                             link.deviceInterface + " netns " + m_DeviceNs);
        if (!r.Ok()) return Fail("ip link add " + link.hostInterface, r.output), -1;
    }
    std::vector<std::string> host{"link set " + link.hostInterface + " up"};
    if (withHostAddress) {
        link.hostAddress = Dotted(LinkSubnet(link.index) | 1);
        host.push_back("addr add " + link.hostAddress + "/" + std::to_string(prefix) + " brd + dev " +
                       link.hostInterface);
    }
    if (!RunBatch(m_HostNs, host, "host side of a link")) return -1;
    if (!RunBatch(m_DeviceNs, {"link set " + link.deviceInterface + " up"}, "device side of a link")) return -1;
    // Recorded only once both sides are up, so a failed link takes no index and each index equals
    // the position in m_Links.
    link.present = true;
    m_Links.push_back(link);
    return link.index;
}

// Joins the two router ends of the first link in a bridge, adds a further veth pair for the routed
// subnets, and then sets up routes and forwarding. CreateLink must have run with throughRouter
// before.
bool Lab::BuildRouter(const LabOptions& options)
{
    std::string id = std::to_string(getpid()) + "x" + std::to_string(m_Number % 1000);
    // Kept in a member because SetBroadcastForwarding needs the bridge's name later.
    std::string& bridge = m_RouterBridge;
    bridge = "nb" + id;
    std::string routed = "nr" + id;
    m_RoutedInterface = "ne" + id;
    m_RoutedSubnets = options.routedSubnets;
    CommandResult r = Ip("link add name " + routed + " address " + kRouterRoutedMac + " netns " + m_RouterNs +
                         " type veth peer name " + m_RoutedInterface + " address " + kDeviceRoutedMac + " netns " +
                         m_DeviceNs);
    if (!r.Ok()) return Fail("ip link add " + routed, r.output);

    // The bridge joins the host's segment; the router's address there is the last of its subnet.
    const LabLink& first = m_Links[0];
    // Commands run in this order: the bridge must exist before ports join it. Without spanning
    // tree and with no forward delay, the ports skip the long listening and learning phases.
    std::vector<std::string> router{"link add " + bridge + " type bridge stp_state 0 forward_delay 0",
                                    "link set nu" + id + "h master " + bridge,
                                    "link set nu" + id + "d master " + bridge,
                                    "link set " + bridge + " up",
                                    "link set nu" + id + "h up",
                                    "link set nu" + id + "d up",
                                    "link set " + routed + " up",
                                    "addr add " + RouterAddress() + "/" + std::to_string(first.prefix) + " brd + dev " +
                                        bridge};
    std::vector<std::string> device{"link set " + m_RoutedInterface + " up"};
    for (int k = 0; k < m_RoutedSubnets; ++k) {
        router.push_back("addr add " + RoutedGateway(k) + "/" + std::to_string(kRoutedPrefix) + " brd + dev " + routed);
        for (int n = 0; n < kDevicesPerRoutedSubnet; ++n)
            router.push_back("neigh replace " + RoutedDeviceAddress(n, k) + " lladdr " + kDeviceRoutedMac + " dev " +
                             routed + " nud permanent");
        // What leaves from an address of subnet K goes through its router.
        std::string table = std::to_string(1000 + k);
        // Subnet 3 uses table 1003 with preference 1003, which is consulted before the main table
        // at 32766, so the default route there does not win.
        device.push_back("rule add from " + Dotted(RoutedSubnet(k)) + "/" + std::to_string(kRoutedPrefix) +
                         " lookup " + table + " pref " + table);
        // With "onlink" the kernel accepts the gateway although the device namespace has no
        // address in that subnet yet.
        device.push_back("route add default via " + RoutedGateway(k) + " dev " + m_RoutedInterface +
                         " onlink table " + table);
        device.push_back("neigh replace " + RoutedGateway(k) + " lladdr " + kRouterRoutedMac + " dev " +
                         m_RoutedInterface + " nud permanent");
    }
    if (!RunBatch(m_RouterNs, router, "router")) return false;
    // A bridge port passes nothing until the kernel has noted its carrier (a moment after it came up).
    for (const std::string& port : {"nu" + id + "h", "nu" + id + "d"}) {
        // Looks every 10 ms and gives up after about 5 seconds.
        for (int attempt = 0;; ++attempt) {
            CommandResult r = Ip("-n " + m_RouterNs + " -d -o link show dev " + port);
            if (r.output.find("bridge_slave state forwarding") != std::string::npos) break;
            if (attempt == 500) return Fail("bridge port " + port + " not forwarding", r.output);
            usleep(10000);
        }
    }
    if (!RunBatch(m_DeviceNs, device, "device side of the routed link")) return false;
    // More specific than the default route, so routed addresses go to the router while everything
    // else stays on the link.
    if (!RunBatch(m_HostNs, {"route add 10.100.0.0/16 via " + RouterAddress() + " dev " + first.hostInterface},
                  "host route to the routed subnets"))
        return false;
    {
        // Forwarding is a setting of each namespace, so the thread must be inside the router's
        // when it writes.
        NetnsScope inside(m_RouterNs);
        if (!inside.Ok()) return Fail("entering the router namespace", inside.Error());
        WriteSysctl("net/ipv4/ip_forward", "1");
    }
    return SetBroadcastForwarding(options.broadcastForwarding) || Fail("broadcast forwarding", "");
}

std::string Lab::RouterAddress() const
{
    uint32_t hostMask = Link(0).prefix >= 32 ? 0 : 0xFFFFFFFFu >> Link(0).prefix;
    return Dotted((LinkSubnet(0) | hostMask) - 1);
}

std::string Lab::RoutedDeviceAddress(int n, int subnet)
{
    // Static, so it checks against the largest possible lab and not against the subnets this one
    // has.
    if (n < 0 || n >= kDevicesPerRoutedSubnet || subnet < 0 || subnet >= kMaxRoutedSubnets) return "";
    return Dotted(RoutedSubnet(subnet) | uint32_t(2 + n));
}

std::string Lab::RoutedGateway(int subnet) { return Dotted(RoutedSubnet(subnet) | 1); }

std::string Lab::RoutedBroadcast(int subnet) { return Dotted(RoutedSubnet(subnet) | 0xFF); }

int Lab::RoutedSubnetOf(const std::string& address) const
{
    uint32_t a = Parse(address);
    if ((a >> 16) != RoutedSubnet(0) >> 16) return -1;
    int subnet = int((a >> 8) & 0xFF);
    return subnet < m_RoutedSubnets ? subnet : -1;
}

bool Lab::AddUnreachableRoute(const std::string& block)
{
    // The longer prefix beats the default route, so sends to the block fail at once instead of
    // leaving through the link.
    return RunBatch(m_HostNs, {"route add unreachable " + block}, "unreachable route");
}

bool Lab::SetBroadcastForwarding(bool on)
{
    if (m_RouterNs.empty()) return false;
    NetnsScope inside(m_RouterNs);
    if (!inside.Ok()) return false;
    // The kernel forwards a directed broadcast when both "all" and the interface it arrived on
    // (the bridge on the host's segment) allow it; the interface it leaves by does not matter.
    for (const std::string& scope : {std::string("all"), m_RouterBridge}) {
        std::ofstream out("/proc/sys/net/ipv4/conf/" + scope + "/bc_forwarding");
        // The stream buffers the value, so a refusal by the kernel shows only after the flush.
        if (!(out << (on ? "1" : "0")) || !out.flush()) return false;
    }
    return true;
}

bool Lab::RemoveLink(int index)
{
    // A second removal of the same link returns false without touching Error().
    if (index < 0 || index >= LinkCount() || !m_Links[size_t(index)].present) return false;
    // Deleting one end of a veth pair deletes its peer too.
    CommandResult r = Ip("-n " + m_HostNs + " link del " + m_Links[size_t(index)].hostInterface);
    if (!r.Ok()) return Fail("ip link del", r.output);
    // Through the router the device side is a pair of its own.
    if (index == 0 && !m_RouterNs.empty()) Ip("-n " + m_DeviceNs + " link del " + m_Links[0].deviceInterface);
    // The entry stays in the list, so the indexes of the other links keep their meaning.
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
    // Tested first because Link() throws for an index out of range.
    if (link < 0 || link >= LinkCount()) return Fail("no such link", std::to_string(link));
    if (prefix < 0) prefix = Link(link).prefix;
    std::vector<std::string> lines;
    for (const std::string& a : addresses) {
        // One bad address rejects the whole list before any command has run.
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

// The caller owns the process; one still running when the lab goes is killed by Teardown.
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

// Works on a half-built lab as well: names without a namespace are skipped. Deleting the
// namespaces also removes the veths and the bridge, which were created inside them.
void Lab::Teardown()
{
    for (const std::string& ns : {m_HostNs, m_DeviceNs, m_RouterNs}) {
        if (ns.empty() || access(NetnsPath(ns).c_str(), F_OK) != 0) continue;
        // A program a test forgot to stop would keep the namespace (and its veths) alive.
        KillProcessesIn(ns);
        Ip("netns del " + ns);
    }
}

}  // namespace nfulab
