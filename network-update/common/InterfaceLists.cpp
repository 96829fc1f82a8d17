/*
 * Turns the adapters' encoded addresses and masks into parallel host-order lists of the usable
 * interfaces.
 */
#include "common/InterfaceLists.h"

#include "Network/AdapterRecord.h"

bxInterfaceLists bxInterfaceLists::FromAdapters(const uint32_t* encodedAddresses, const uint32_t* encodedMasks,
                                                int count)
{
    bxInterfaceLists lists;
    for (int i = 0; i < count; ++i) {
        const uint32_t address = bxAdapterAddressToHostOrder(encodedAddresses[i]);
        const uint32_t mask = bxAdapterAddressToHostOrder(encodedMasks[i]);
        const uint32_t firstNumber = address >> 24;
        // Leaves out unset, loopback, multicast and reserved addresses.
        if (address == 0 || firstNumber == 127 || firstNumber >= 224)
            continue;
        lists.addresses.push_back(address);
        lists.masks.push_back(mask);
        lists.broadcasts.push_back(address | ~mask);
    }
    return lists;
}
