/*
 * Turns the raw adapter query into the list the dialogs offer. Refresh converts each address to
 * host order, drops the unusable ones and derives the broadcast address and label; GetLabels and
 * FindDescription read that stored result. Indexes into m_Descriptions and m_Interfaces need not
 * agree, since only the latter skips adapters. A reference obtained from Get must not be kept
 * across a Refresh.
 */
#include "Network/UsableInterfaces.h"

#include "Network/AdapterRecord.h"
#include "Network/AdapterSource.h"

#include <wx/intl.h>

#include <algorithm>

void bxUsableInterfaces::Refresh()
{
    uint32_t addresses[kAdapterCapacity] = {};
    uint32_t masks[kAdapterCapacity] = {};
    m_Descriptions.clear();
    m_Interfaces.clear();
    bxQueryAdapters(m_Descriptions, addresses, kAdapterCapacity, masks);

    // An installed query may return more names than the arrays have slots; the surplus has no
    // address and is ignored.
    const size_t found = std::min<size_t>(m_Descriptions.size(), kAdapterCapacity);
    for (size_t i = 0; i < found; ++i) {
        bxUsableInterface entry;
        entry.address = bxAdapterAddressToHostOrder(addresses[i]);
        if (!IsUsable(entry.address))
            continue;
        entry.description = m_Descriptions[i];
        entry.mask = bxAdapterAddressToHostOrder(masks[i]);
        entry.broadcast = entry.address | ~entry.mask;
        entry.broadcastText = FormatAddress(entry.broadcast);
        entry.label = wxString::Format(_("%s (IP: %s, Broadcast Addr.: %s)"), entry.description,
                                       FormatAddress(entry.address), entry.broadcastText);
        m_Interfaces.push_back(entry);
    }
}

wxArrayString bxUsableInterfaces::GetLabels() const
{
    wxArrayString labels;
    for (const bxUsableInterface& entry : m_Interfaces)
        labels.push_back(entry.label);
    return labels;
}

int bxUsableInterfaces::FindDescription(const wxString& description) const
{
    // When several adapters have the same description, the first one wins.
    for (size_t i = 0; i < m_Interfaces.size(); ++i)
        if (m_Interfaces[i].description == description)
            return static_cast<int>(i);
    return -1;
}

wxString bxUsableInterfaces::FormatAddress(uint32_t address)
{
    return wxString::Format("%d.%d.%d.%d", static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 0xFF),
                            static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF));
}

bool bxUsableInterfaces::IsUsable(uint32_t address)
{
    const uint32_t first = address >> 24;
    return first != 127 && first < 224;
}
