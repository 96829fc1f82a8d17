/*
 * Turns the adapter list's encoded addresses and masks into three parallel lists, where one index
 * names the same kept adapter in each.
 */
#include "common/endpoint/InterfaceLists.h"

#include "Network/AdapterRecord.h"
#include "Network/UsableInterfaces.h"

bxInterfaceLists bxInterfaceLists::FromAdapters(const uint32_t* encodedAddresses, const uint32_t* encodedMasks,
                                                int count)
{
    bxInterfaceLists lists;
    for (int i = 0; i < count; ++i) {
        const uint32_t address = bxAdapterAddressToHostOrder(encodedAddresses[i]);
        const uint32_t mask = bxAdapterAddressToHostOrder(encodedMasks[i]);
        if (!bxUsableInterfaces::CanReachDevices(address))
            continue;
        lists.addresses.push_back(address);
        lists.masks.push_back(mask);
        lists.broadcasts.push_back(address | ~mask);
    }
    return lists;
}
