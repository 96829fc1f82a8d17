// Adapters from getifaddrs: one entry per address, so an adapter is an
// interface name, in the order of its first entry, with its first IPv4
// address and mask (0.0.0.0 when it has none). The loopback interface is
// left out, as the Windows adapter query does not list it either.
#include "Network/AdapterList.h"
#include "Network/AdapterRecord.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

namespace {

wxString DottedText(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return "0.0.0.0";
    char text[INET_ADDRSTRLEN] = {};
    const in_addr ipv4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    if (!inet_ntop(AF_INET, &ipv4, text, sizeof text))
        return "0.0.0.0";
    return wxString::FromAscii(text);
}

bxAdapterRecord* FindRecord(std::vector<bxAdapterRecord>& records, const wxString& name)
{
    for (bxAdapterRecord& record : records)
        if (record.description == name)
            return &record;
    return nullptr;
}

// One record per non-loopback interface, in the order of its first entry;
// `hasIpv4` tells which records already hold their first IPv4 entry.
std::vector<bxAdapterRecord> CollectRecords(const ifaddrs* list)
{
    std::vector<bxAdapterRecord> records;
    std::vector<bool> hasIpv4;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const wxString name = wxString(entry->ifa_name, wxConvLocal);
        bxAdapterRecord* record = FindRecord(records, name);
        if (!record) {
            records.push_back({name, "0.0.0.0", "0.0.0.0"});
            hasIpv4.push_back(false);
            record = &records.back();
        }
        const size_t index = static_cast<size_t>(record - records.data());
        const bool isIpv4 = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET;
        if (isIpv4 && !hasIpv4[index]) {
            record->addressText = DottedText(entry->ifa_addr);
            record->maskText = DottedText(entry->ifa_netmask);
            hasIpv4[index] = true;
        }
    }
    return records;
}

}  // namespace

wxArrayString& GetAdapterList(wxArrayString& descriptions, uint32_t* addresses, int capacity, uint32_t* masks)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return bxFillAdapterList({}, descriptions, addresses, capacity, masks);
    const std::vector<bxAdapterRecord> records = CollectRecords(list);
    freeifaddrs(list);
    return bxFillAdapterList(records, descriptions, addresses, capacity, masks);
}
