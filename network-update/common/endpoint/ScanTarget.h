// Where a scan asks besides the interfaces' broadcasts, for devices behind a
// router: one address (a directed broadcast such as 10.20.3.255 is one
// address too: the router passes it on to its subnet where it is allowed
// to), a range "10.20.3.10-10.20.3.99" or a CIDR block "10.20.0.0/22" whose
// host addresses are swept one by one.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

struct bxScanTarget {
    wxString text;      // as the user wrote it, trimmed
    uint32_t first = 0; // host order
    uint32_t last = 0;  // inclusive

    uint64_t Count() const { return uint64_t(last) - first + 1; }
    bool Contains(uint32_t address) const { return address >= first && address <= last; }
};

class bxScanTargets {
public:
    // More addresses than this in one list are refused: a sweep of them
    // would take more than half a minute at the default pace.
    static constexpr uint64_t MAX_ADDRESSES = 65536;
    static constexpr int DEFAULT_PACE = 2000;  // datagrams a second

    // Reads one target. False with the reason, in the user's words, for
    // anything else: a malformed address, a range that runs backwards, a
    // prefix outside 0..32, a block or range larger than MAX_ADDRESSES, or
    // an address no device can have (0.x.x.x, loopback, multicast and above).
    static bool Parse(const wxString& text, bxScanTarget& target, wxString& error);

    // Adds a target read with Parse; false with the reason when the list
    // would hold more than MAX_ADDRESSES addresses.
    bool Add(const wxString& text, wxString& error);
    // Reads a whole list (one target per entry); nothing is kept unless all
    // are good.
    bool Assign(const std::vector<wxString>& texts, wxString& error);
    void Clear() { m_Targets.clear(); }

    bool Empty() const { return m_Targets.empty(); }
    const std::vector<bxScanTarget>& Targets() const { return m_Targets; }
    std::vector<wxString> Texts() const;
    // Every address once, in the order the targets give them.
    std::vector<uint32_t> Addresses() const;
    uint64_t AddressCount() const;
    // Whether an address lies in one of the targets.
    bool Contains(uint32_t address) const;

private:
    std::vector<bxScanTarget> m_Targets;
};
