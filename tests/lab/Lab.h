// A private network for one test: a host namespace and a device namespace
// joined by a veth pair. The host side has 10.77.0.1/24 and the default route
// through the veth, so 255.255.255.255 leaves through it and reaches the
// device side and nothing else; the device side holds the simulated devices'
// addresses and a default route back, so devices outside the host's subnet
// can answer too. Further veth pairs (10.78.0.1/24, 10.79.0.1/24, ...) give
// the host more interfaces; any of them can be removed while a program runs.
//
// A routed lab (LabOptions::routedSubnets) adds a router namespace, as a site
// with devices behind a router looks from the host:
//
//   host 10.77.0.1/24 --- bridge in the router 10.77.0.254/24 --- device side of link 0
//                                  | router: 10.100.K.1/24 for every routed subnet K
//                                  +--- device namespace: 10.100.K.2 ... 10.100.K.254 (RoutedInterface())
//
// The host's first link is one segment with the router on it (a bridge in the
// router namespace joins the host's end and the device side's end), so the
// host keeps one interface, its default route through it, and reaches
// 10.100.0.0/16 through the router alone (a route via RouterAddress(), as a
// network admin adds it). The router forwards unicast; 255.255.255.255 stays
// on the host's segment (no router forwards it), and a directed broadcast
// 10.100.K.255 is forwarded only while SetBroadcastForwarding is on. In the
// device namespace, what leaves from an address of subnet K goes through
// 10.100.K.1 (a rule per subnet), so routed devices answer through the router
// while the first link's devices answer directly.
//
// The kernel's neighbour table is one for the whole machine: every
// namespace's learned entries count against its limits (gc_thresh3, 1024 by
// default), which can be changed from the machine's own namespace only. A
// router that learned its devices' hardware addresses would stop at about a
// thousand and crowd out the machine's own entries. Permanent entries do not
// count against those limits, so the router gets one for every address of
// each routed subnet (.2 to .254), and the device namespace one for each
// subnet's router address: the lab never learns a neighbour on the routed link.
//
// Names carry the process id and a counter (nfu-host-<pid>-<n>,
// nfu-dev-<pid>-<n>, nfu-rtr-<pid>-<n>; interfaces nh<pid>x<n><link letter> on
// the host side and nd<pid>x<n><link letter> on the device side; the router's
// bridge nb<pid>x<n>, its interface toward the routed subnets nr<pid>x<n> and
// the device namespace's end of that ne<pid>x<n>). The destructor removes
// everything; labs left behind by a process that died are removed by the next
// lab made on this machine (see RemoveStaleLabs).
#pragma once

#include "lab/LabProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace nfulab {

struct LabOptions {
    int deviceAddresses = 0;      // added at once on the first link: DeviceAddress(0), DeviceAddress(1), ...
    bool secondInterface = false; // add link 1 (10.78.0.1/24) at once
    int prefix = 24;              // of the first link's subnet; 16 leaves room for thousands of devices
    // > 0: a router between the host's first link and this many subnets 10.100.K.0/24
    // (K = 0 .. routedSubnets - 1, at most kMaxRoutedSubnets); see above.
    int routedSubnets = 0;
    bool broadcastForwarding = false;  // the router forwards directed broadcasts from the start
};

struct LabLink {
    int index = 0;
    std::string hostInterface;   // in the host namespace
    std::string deviceInterface; // in the device namespace
    std::string hostAddress;     // "10.77.0.1" for link 0, "10.78.0.1" for link 1...; empty when none was given
    int prefix = 24;
    bool present = false;        // false once removed
};

class Lab {
public:
    static constexpr const char* kHostAddress = "10.77.0.1";
    static constexpr int kMaxRoutedSubnets = 256;
    static constexpr int kRoutedPrefix = 24;
    static constexpr int kDevicesPerRoutedSubnet = 253;  // .2 to .254

    explicit Lab(const LabOptions& options = LabOptions());
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // False when building the lab failed; Error() says which command failed and why.
    bool Ok() const { return m_Ok; }
    const std::string& Error() const { return m_Error; }

    const std::string& HostNamespace() const { return m_HostNs; }
    const std::string& DeviceNamespace() const { return m_DeviceNs; }
    const LabLink& Link(int index = 0) const { return m_Links.at(size_t(index)); }
    int LinkCount() const { return int(m_Links.size()); }
    const std::string& HostInterface(int link = 0) const { return Link(link).hostInterface; }
    const std::string& DeviceInterface(int link = 0) const { return Link(link).deviceInterface; }

    // Adds a veth pair between the namespaces with the subnet 10.(77+index).0.0/24; the host side
    // gets .1 unless withHostAddress is false (an interface without IPv4). Returns the new link's
    // index, or -1 on failure.
    int AddLink(bool withHostAddress = true);
    // Deletes both ends of the link's veth pair (the host interface disappears at once).
    bool RemoveLink(int index);

    // The n-th device address of a link's subnet, counting from x.x.x.10 and skipping addresses
    // ending in .0 or .255: DeviceAddress(0) is "10.77.0.10", DeviceAddress(1, 1) "10.78.0.11".
    std::string DeviceAddress(int n, int link = 0) const;
    // Adds addresses to the device side of a link (prefix < 0: the link's prefix). Leave this to
    // the simulator instead when it is given the device interface: it then adds and moves its
    // devices' addresses itself.
    bool AddDeviceAddress(const std::string& address, int link = 0, int prefix = -1);
    bool AddDeviceAddresses(const std::vector<std::string>& addresses, int link = 0, int prefix = -1);
    bool RemoveDeviceAddress(const std::string& address, int link = 0, int prefix = -1);

    // The routed layout (empty names and 0 subnets when the lab has none).
    int RoutedSubnets() const { return m_RoutedSubnets; }
    const std::string& RouterNamespace() const { return m_RouterNs; }
    // The device namespace's interface toward the router: routed devices' addresses go there.
    const std::string& RoutedInterface() const { return m_RoutedInterface; }
    // The router's address on the host's first link: the last address of that subnet (10.77.0.254).
    std::string RouterAddress() const;
    // The n-th device address of routed subnet K, from .2 on: RoutedDeviceAddress(0, 3) is
    // "10.100.3.2", RoutedDeviceAddress(252, 3) "10.100.3.254"; "" beyond that.
    static std::string RoutedDeviceAddress(int n, int subnet);
    static std::string RoutedGateway(int subnet);    // "10.100.K.1", the router there
    static std::string RoutedBroadcast(int subnet);  // "10.100.K.255"
    // The routed subnet that holds the address, or -1 (also for one beyond RoutedSubnets()).
    int RoutedSubnetOf(const std::string& address) const;
    // Whether the router forwards directed broadcasts (10.100.K.255) from the host's link. It may
    // change while a program runs. False when the lab has no router.
    bool SetBroadcastForwarding(bool on);
    // Makes the host side's sends to this block fail as on a computer without a route there
    // (an unreachable route beside the default one), e.g. "10.200.0.0/16".
    bool AddUnreachableRoute(const std::string& block);

    // Starts a program inside one of the namespaces (see LabProcess::Start).
    std::unique_ptr<LabProcess> StartInHost(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& environment = {},
                                            std::string* error = nullptr) const;
    std::unique_ptr<LabProcess> StartInDevice(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment = {},
                                              std::string* error = nullptr) const;

private:
    bool Build(const LabOptions& options);
    int CreateLink(bool withHostAddress, int prefix, bool throughRouter = false);
    bool BuildRouter(const LabOptions& options);
    bool Fail(const std::string& what, const std::string& output);
    bool RunBatch(const std::string& netns, const std::vector<std::string>& lines, const char* what);
    void Teardown();

    int m_Number = 0;
    std::string m_HostNs;
    std::string m_DeviceNs;
    std::string m_RouterNs;
    std::string m_RoutedInterface;
    std::string m_RouterBridge;
    int m_RoutedSubnets = 0;
    std::vector<LabLink> m_Links;
    bool m_Ok = false;
    std::string m_Error;
};

// Removes the labs (namespaces named as above) whose process no longer runs, with any program
// still running inside them. Lab's constructor calls it once per process. Returns how many
// namespaces were removed.
int RemoveStaleLabs();

}  // namespace nfulab
