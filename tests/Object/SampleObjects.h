// Test objects shared by the object-model and property tests: a device-like
// object with the columns the device list shows, and a listener that
// records every model notification it hears.
#pragma once

#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"

#include <wx/event.h>

#include <functional>
#include <ostream>
#include <vector>

// Readable texts in test failure messages.
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_str() << '"'; }

namespace nfutest {

// Category "Generic" with Name, Firmware, IP Address, Serial Nr (list
// columns, disabled in the grid) and Platform (hidden).
class SampleDevice : public bxObjectWithProperties {
public:
    explicit SampleDevice(const wxString& name = "-", const wxString& firmware = "-", const wxString& address = "-",
                          const wxString& serial = "-", uint32_t platform = 0, bxPropertyGrid* grid = nullptr)
        : bxObjectWithProperties(grid),
          m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0x41, name),
          m_Firmware(this, "Firmware", wxPG_LABEL, 0x41, firmware),
          m_Address(this, "IP Address", wxPG_LABEL, 0x41, address),
          m_Serial(this, "Serial Nr", wxPG_LABEL, 0x41, serial),
          m_Platform(this, "Platform", wxPG_LABEL, 0x03, platform)
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Name);
        AddProperty(&m_Firmware);
        AddProperty(&m_Address);
        AddProperty(&m_Serial);
        AddProperty(&m_Platform);
    }

    wxString Name() const { return m_Name.GetValue(); }

    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Firmware;
    bxStringProperty m_Address;
    bxStringProperty m_Serial;
    bxUIntProperty m_Platform;
};

struct HeardEvent {
    wxEventType type;
    int id;
    wxObject* sender;
    void* clientData;
    int code;
    wxString text;
};

// Hears the model's event types; an optional reaction runs inside the
// notification.
class RecordingListener : public wxEvtHandler {
public:
    RecordingListener()
    {
        Bind(bxEVT_OBJECT_DESTROYED, &RecordingListener::OnModelEvent, this);
        Bind(bxEVT_POOL, &RecordingListener::OnModelEvent, this);
        Bind(bxEVT_OBJECT_SELECTED, &RecordingListener::OnModelEvent, this);
        Bind(bxEVT_OBJECT_DESELECTED, &RecordingListener::OnModelEvent, this);
        Bind(bxEVT_PROPERTY_CHANGED, &RecordingListener::OnModelEvent, this);
    }

    std::vector<HeardEvent> events;
    std::function<void(wxCommandEvent&)> reaction;

    size_t Count(wxEventType type) const
    {
        size_t n = 0;
        for (const HeardEvent& event : events)
            n += event.type == type ? 1 : 0;
        return n;
    }
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const HeardEvent& event : events)
            codes.push_back(event.code);
        return codes;
    }

private:
    void OnModelEvent(wxCommandEvent& event)
    {
        events.push_back({event.GetEventType(), event.GetId(), event.GetEventObject(), event.GetClientData(),
                          event.GetInt(), event.GetString()});
        if (reaction)
            reaction(event);
    }
};

}  // namespace nfutest
