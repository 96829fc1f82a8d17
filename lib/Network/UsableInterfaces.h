// The host's adapters through which devices can be reached: those whose IPv4
// address is neither loopback (127.x) nor multicast or reserved (224 and up),
// with the directed broadcast address and the label shown to the user.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

// One usable adapter; addresses in host order (first dotted number in the
// most significant byte).
struct bxUsableInterface {
    wxString description;
    uint32_t address = 0;
    uint32_t mask = 0;
    uint32_t broadcast = 0;  // address | ~mask
    wxString broadcastText;
    wxString label;  // "<description> (IP: a.b.c.d, Broadcast Addr.: a.b.c.d)"
};

class bxUsableInterfaces {
public:
    // How many adapters are asked for.
    static constexpr int kAdapterCapacity = 10;

    // Asks for the adapters again (through bxQueryAdapters) and keeps the
    // usable ones, in adapter order.
    void Refresh();

    // Every adapter found by the last Refresh, usable or not.
    const wxArrayString& GetDescriptions() const { return m_Descriptions; }

    size_t GetCount() const { return m_Interfaces.size(); }
    const bxUsableInterface& Get(size_t index) const { return m_Interfaces[index]; }
    wxArrayString GetLabels() const;

    // Index of the usable interface with this description, or -1.
    int FindDescription(const wxString& description) const;

    // "a.b.c.d" of a host-order address.
    static wxString FormatAddress(uint32_t address);
    // Whether the interface dialogs offer an adapter with this host-order
    // address: neither loopback (127.x) nor multicast or reserved (224 and up).
    static bool IsUsable(uint32_t address);
    // Whether the update endpoint sends through it and judges devices
    // reachable by it: usable, and with an IPv4 address (an adapter without
    // one reads 0.0.0.0, and its mask 0 would make every device look
    // reachable). The one rule for the endpoint's interfaces; nfu lists
    // exactly these.
    static bool CanReachDevices(uint32_t address) { return address != 0 && IsUsable(address); }

private:
    wxArrayString m_Descriptions;
    std::vector<bxUsableInterface> m_Interfaces;
};
