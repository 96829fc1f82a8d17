// A private network for one test: a host namespace and a device namespace
// joined by a veth pair. The host side has 10.77.0.1/24 and the default route
// through the veth, so 255.255.255.255 leaves through it and reaches the
// device side and nothing else; the device side holds the simulated devices'
// addresses and a default route back, so devices outside the host's subnet
// can answer too. Further veth pairs (10.78.0.1/24, 10.79.0.1/24, ...) give
// the host more interfaces; any of them can be removed while a program runs.
//
// Names carry the process id and a counter (nfu-host-<pid>-<n>,
// nfu-dev-<pid>-<n>; interfaces nh<pid>x<n><link letter> on the host side and
// nd<pid>x<n><link letter> on the device side). The destructor removes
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

    // Starts a program inside one of the namespaces (see LabProcess::Start).
    std::unique_ptr<LabProcess> StartInHost(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& environment = {},
                                            std::string* error = nullptr) const;
    std::unique_ptr<LabProcess> StartInDevice(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment = {},
                                              std::string* error = nullptr) const;

private:
    bool Build(const LabOptions& options);
    int CreateLink(bool withHostAddress, int prefix);
    bool Fail(const std::string& what, const std::string& output);
    bool RunBatch(const std::string& netns, const std::vector<std::string>& lines, const char* what);
    void Teardown();

    int m_Number = 0;
    std::string m_HostNs;
    std::string m_DeviceNs;
    std::vector<LabLink> m_Links;
    bool m_Ok = false;
    std::string m_Error;
};

// Removes the labs (namespaces named as above) whose process no longer runs, with any program
// still running inside them. Lab's constructor calls it once per process. Returns how many
// namespaces were removed.
int RemoveStaleLabs();

}  // namespace nfulab
