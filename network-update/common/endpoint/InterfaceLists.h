// The usable local interfaces as the update endpoint keeps them: three
// parallel lists of IPv4 addresses, masks and directed broadcast addresses,
// all in host order.
#pragma once

#include <cstdint>
#include <vector>

struct bxInterfaceLists {
    std::vector<uint32_t> addresses;
    std::vector<uint32_t> masks;
    std::vector<uint32_t> broadcasts;

    // From the adapter list (addresses and masks in the adapter list's
    // network-order encoding), in adapter order: the adapters through which
    // devices are reached (bxUsableInterfaces::CanReachDevices). The
    // broadcast address is address | ~mask.
    static bxInterfaceLists FromAdapters(const uint32_t* encodedAddresses, const uint32_t* encodedMasks,
                                         int count);

    bool operator==(const bxInterfaceLists& other) const
    {
        return addresses == other.addresses && masks == other.masks && broadcasts == other.broadcasts;
    }
    bool operator!=(const bxInterfaceLists& other) const { return !(*this == other); }
};
