// One device found on the network, as the device list shows it: its name,
// firmware, IPv4 address and serial number as list columns, its platform
// and MAC address held for the commands, and the plain fields of its last
// info reply. Its identity is its IPv4 address.
#pragma once

#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"

#include <cstdint>
#include <vector>

struct bxInterfaceLists;

class bxUpdateDevice : public bxObjectWithProperties {
public:
    // Images of the device list's image list that the cells use.
    enum { IMAGE_WARNING = 0, IMAGE_NONE = 1 };

    explicit bxUpdateDevice(bxPropertyGrid* grid = nullptr);

    bxObjectWithProperties* CreateObject() override;

    // The address cell gets the warning image when the device is not
    // reachable, the name cell a transparent one; every cell gets its text.
    void GetListItem(const wxString& label, wxListItem& item) const override;

    // True when the device's address lies in the subnet of one of the
    // interfaces given (the update endpoint's, which the endpoint gives the
    // devices it finds); false without interfaces.
    bool IsReachable() const;
    void SetInterfaces(const bxInterfaceLists* interfaces) { m_Interfaces = interfaces; }
    // The same test against explicit interface lists (host order, parallel).
    static bool IsReachable(uint32_t address, const std::vector<uint32_t>& interfaceAddresses,
                            const std::vector<uint32_t>& interfaceMasks);

    // --- Shown values ---
    wxString GetName() const { return m_Name.GetValue(); }
    wxString GetFirmware() const { return m_Firmware.GetValue(); }
    wxString GetAddressText() const { return m_IPAddress.GetValue(); }
    wxString GetSerialText() const { return m_SerialNr.GetValue(); }
    wxString GetMacText() const { return m_MacAddress.GetValue(); }
    void SetName(const wxString& name) { m_Name.SetValue(name); }
    void SetFirmware(const wxString& firmware) { m_Firmware.SetValue(firmware); }
    void SetAddressText(const wxString& address) { m_IPAddress.SetValue(address); }
    void SetSerialText(const wxString& serial) { m_SerialNr.SetValue(serial); }
    void SetMacText(const wxString& mac) { m_MacAddress.SetValue(mac); }
    // Where the device stands in the current or last update run (the
    // "Update" column); empty when it was in none.
    wxString GetUpdateState() const { return m_UpdateState.GetValue(); }
    void SetUpdateState(const wxString& state) { m_UpdateState.SetValue(state); }

    // --- Fields of the last info reply (addresses in host order) ---
    uint32_t GetAddress() const { return m_Address; }
    uint32_t GetMask() const { return m_Mask; }
    uint32_t GetStaticAddress() const { return m_StaticAddress; }
    uint32_t GetGateway() const { return m_Gateway; }
    uint16_t GetSerial() const { return m_Serial; }
    uint16_t GetPlatform() const { return m_PlatformValue; }
    void SetAddress(uint32_t address) { m_Address = address; }
    void SetMask(uint32_t mask) { m_Mask = mask; }
    void SetStaticAddress(uint32_t address) { m_StaticAddress = address; }
    void SetGateway(uint32_t gateway) { m_Gateway = gateway; }
    void SetSerial(uint16_t serial) { m_Serial = serial; }
    // Sets the field and the "Platform" property.
    void SetPlatform(uint16_t platform);

    // "Name (address)", as messages name the device.
    wxString DescribeForUser() const;

    // --- A second device answering from the same address ---
    // Whether a reply with this record's MAC address came since the last scan
    // began: a reply with another MAC address within the same scan comes from
    // a second device, while across scans the MAC address may have changed.
    bool WasMacHeardInScan() const { return m_MacHeardInScan; }
    void SetMacHeardInScan(bool heard) { m_MacHeardInScan = heard; }
    // Found by asking a scan target: behind a router, where a broadcast
    // does not reach it, so its commands go to its address as well.
    bool IsFoundThroughTarget() const { return m_FoundThroughTarget; }
    void SetFoundThroughTarget(bool found) { m_FoundThroughTarget = found; }
    // The other device's MAC address; empty while no other device answered.
    const wxString& GetConflictingMac() const { return m_ConflictingMac; }
    void SetConflictingMac(const wxString& mac) { m_ConflictingMac = mac; }
    bool HasAddressConflict() const { return !m_ConflictingMac.empty(); }
    // What the user is told, and why commands that reach the device by its
    // address are refused.
    wxString DescribeAddressConflict() const;

private:
    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Firmware;
    bxStringProperty m_IPAddress;
    bxStringProperty m_SerialNr;
    bxUIntProperty m_Platform;
    bxStringProperty m_MacAddress;
    bxStringProperty m_UpdateState;

    const bxInterfaceLists* m_Interfaces = nullptr;  // not owned
    uint32_t m_Address = 0;  // 0 until the first reply
    uint32_t m_Mask = 0;
    uint32_t m_StaticAddress = 0;
    uint32_t m_Gateway = 0;
    uint16_t m_Serial = 0;
    uint16_t m_PlatformValue = 0;
    bool m_MacHeardInScan = false;
    bool m_FoundThroughTarget = false;
    wxString m_ConflictingMac;
};
