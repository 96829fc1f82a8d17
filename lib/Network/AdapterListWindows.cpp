// Adapters from the IP Helper query GetAdaptersInfo: one record per adapter,
// in the system's order, with the address and mask of its first IP address
// entry. The query leaves out the loopback adapter.
#include "Network/AdapterList.h"
#include "Network/AdapterRecord.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>

namespace {

// Calls GetAdaptersInfo, first with room for one record, then once more with
// the size the first call asked for. Returns null on failure; the caller
// frees the buffer with std::free.
IP_ADAPTER_INFO* QueryAdapters()
{
    ULONG size = sizeof(IP_ADAPTER_INFO);
    auto* buffer = static_cast<IP_ADAPTER_INFO*>(std::malloc(size));
    if (!buffer)
        return nullptr;
    DWORD result = GetAdaptersInfo(buffer, &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        std::free(buffer);
        buffer = static_cast<IP_ADAPTER_INFO*>(std::malloc(size));
        if (!buffer)
            return nullptr;
        result = GetAdaptersInfo(buffer, &size);
    }
    if (result != NO_ERROR) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

std::vector<bxAdapterRecord> CollectRecords(const IP_ADAPTER_INFO* first, int capacity)
{
    std::vector<bxAdapterRecord> records;
    for (const IP_ADAPTER_INFO* adapter = first; adapter && static_cast<int>(records.size()) < capacity;
         adapter = adapter->Next) {
        // Only the first entry of IpAddressList is used, also when the
        // adapter has several addresses.
        records.push_back({wxString(adapter->Description, wxConvLocal),
                           wxString::FromAscii(adapter->IpAddressList.IpAddress.String),
                           wxString::FromAscii(adapter->IpAddressList.IpMask.String)});
    }
    return records;
}

}  // namespace

wxArrayString& GetAdapterList(wxArrayString& descriptions, uint32_t* addresses, int capacity, uint32_t* masks)
{
    IP_ADAPTER_INFO* adapters = QueryAdapters();
    if (!adapters)
        return bxFillAdapterList({}, descriptions, addresses, capacity, masks);
    const std::vector<bxAdapterRecord> records = CollectRecords(adapters, capacity);
    std::free(adapters);
    return bxFillAdapterList(records, descriptions, addresses, capacity, masks);
}
