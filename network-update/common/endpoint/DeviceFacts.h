// One found device as reports give it (nfu scan, the window's saved list): every fact under a stable English key
// (name, ip, mac, serial, platform, firmware, static_ip, mask, gateway,
// reachable). The keys are the JSON keys, the CSV header and the names that
// --filter accepts: each fact is a text property labelled with its key, so
// the device list's filter language works on them unchanged.
#pragma once

#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "common/support/UpdateRecord.h"

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>

class bxObjectFilter;
class bxUpdateDevice;

class bxDeviceFacts : public bxObjectWithProperties {
public:
    static constexpr size_t KEY_COUNT = 10;
    static const std::array<const char*, KEY_COUNT> KEYS;

    explicit bxDeviceFacts(const bxUpdateDevice& device);

    // The fact as text, as the table, the CSV file and the filter see it.
    wxString Text(size_t key) const { return m_Facts[key]->GetValue(); }
    // A translated column title for the table.
    static wxString Title(size_t key);
    // Every fact with its JSON type: numbers for serial and platform (serial
    // null when the device has none), a boolean for reachable, texts for
    // the rest.
    nlohmann::ordered_json ToJson() const;

    uint32_t GetAddress() const { return m_Address; }
    const wxString& GetMac() const { return m_Mac; }

    // Lets `filter` name the facts by their keys.
    static void RegisterColumns(bxObjectFilter& filter);

private:
    std::array<std::unique_ptr<bxStringProperty>, KEY_COUNT> m_Facts;
    uint32_t m_Address = 0;
    uint16_t m_Serial = 0;
    uint16_t m_Platform = 0;
    bool m_Reachable = false;
    wxString m_Mac;
};

