// Device descriptions from "key = value" settings: the same keys serve the
// config file and the command line (--key value).
//
//   # before the first section: defaults for every device
//   platform = 0x0102
//   [device]                      # one device, or a group of `count` devices
//   name = Dimmer %d              # %d: number within the group (1, 2, ...)
//   address = 10.77.0.10          # counted up within the group, skipping .0 and .255
//   count = 20                    # serial and MAC are counted up too
//
// Keys: name, firmware, no-firmware, firmware-prefix, next-firmware, serial, platform, mac,
// address, prefix, static-address, static-mask, gateway, interface, screen, erase-ack, write-ack,
// mac-answer, count; faults: loss, delay, jitter (ms, or opcode:ms,...), duplicate, silent,
// erase-ms, reboot-ms, wrong-platform, no-finish-ack, late-ack (block,...), late-ack-ms,
// lose-first (block,...|finish), erase-late (ms), no-firmware-after. See the README for their values.
#pragma once

#include "devsim/DeviceConfig.h"

#include <istream>
#include <string>
#include <vector>

namespace devsim {

class DeviceSettings {
public:
    // Applies one setting to the defaults, or to the current [device] section after BeginDevice.
    bool Set(const std::string& key, const std::string& value, std::string* error);
    // Starts a [device] section (a group of `count` devices) from the defaults as they are now.
    void BeginDevice();
    // Back to setting the defaults (sections begun so far keep what they have).
    void EndDevice() { m_InDevice = false; }
    bool ReadFile(const std::string& path, std::string* error);
    bool Read(std::istream& in, const std::string& source, std::string* error);

    // Keys that take no value on the command line ("--no-firmware" means "no-firmware = true").
    static bool IsFlag(const std::string& key);
    static bool IsKey(const std::string& key);

    // Every device of every section, groups expanded; false when a device has no address.
    bool Devices(std::vector<DeviceConfig>& devices, std::string* error) const;
    size_t SectionCount() const { return m_Groups.size(); }

private:
    struct Group {
        DeviceConfig config;
        int count = 1;
    };
    DeviceConfig m_Defaults;
    int m_DefaultCount = 1;
    std::vector<Group> m_Groups;
    bool m_InDevice = false;
};

}  // namespace devsim
