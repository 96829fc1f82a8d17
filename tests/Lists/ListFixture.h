// Test objects and a window for the list views: a device-like record with
// four list columns (one numeric), a listener that records the model's
// notifications, and a frame holding a filter list over a pool.
#pragma once

#include "Lists/FilterList.h"
#include "Object/Pool.h"
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/StringProperty.h"
#include "PropertyGridBaseClasses/UIntProperty.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <ostream>
#include <vector>

inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_str() << '"'; }

namespace listtest {

inline std::vector<wxString> Texts(const wxArrayString& array) { return {array.begin(), array.end()}; }

// Name, Firmware, IP Address (list columns), Serial Nr (a number, list
// column) and Description (not a column). Like the device record, it puts
// the warning image on the address of an unreachable record (here: every
// address in 10.0.0.0/8) and the transparent one elsewhere.
class Record : public bxObjectWithProperties {
public:
    explicit Record(const wxString& name, const wxString& address = "192.168.1.1", uint32_t serial = 0,
                    const wxString& description = wxString())
        : m_Generic(this, "Generic"),
          m_Name(this, "Name", wxPG_LABEL, 0x41, name),
          m_Firmware(this, "Firmware", wxPG_LABEL, 0x41, "1.0"),
          m_Address(this, "IP Address", wxPG_LABEL, 0x41, address),
          m_Serial(this, "Serial Nr", wxPG_LABEL, 0x41, serial),
          m_Description(this, "Description", wxPG_LABEL, 0x03, description)
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Name);
        AddProperty(&m_Firmware);
        AddProperty(&m_Address);
        AddProperty(&m_Serial);
        AddProperty(&m_Description);
        ++alive;
    }
    ~Record() override { --alive; }

    void GetListItem(const wxString& label, wxListItem& item) const override
    {
        bxObjectWithProperties::GetListItem(label, item);
        if (label == "GenericIP Address")
            item.SetImage(m_Address.GetValue().StartsWith("10.") ? 0 : 1);
        else if (label == "GenericName")
            item.SetImage(1);
    }
    void OnActivated() override { ++activations; }

    wxString Name() const { return m_Name.GetValue(); }
    void Rename(const wxString& name)
    {
        m_Name.SetValue(name);
        SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    }

    static int alive;
    int activations = 0;

    bxCategoryProperty m_Generic;
    bxStringProperty m_Name;
    bxStringProperty m_Firmware;
    bxStringProperty m_Address;
    bxUIntProperty m_Serial;
    bxStringProperty m_Description;
};

// Records selection and pool notifications (type, sender, code), in order.
class Recorder : public wxEvtHandler {
public:
    struct Heard {
        wxEventType type;
        wxObject* sender;
        int code;
    };

    Recorder()
    {
        Bind(bxEVT_OBJECT_SELECTED, &Recorder::OnEvent, this);
        Bind(bxEVT_OBJECT_DESELECTED, &Recorder::OnEvent, this);
        Bind(bxEVT_POOL, &Recorder::OnEvent, this);
    }
    size_t Count(wxEventType type) const
    {
        size_t n = 0;
        for (const Heard& h : heard)
            n += h.type == type;
        return n;
    }
    std::vector<Heard> heard;

private:
    void OnEvent(wxCommandEvent& event)
    {
        heard.push_back({event.GetEventType(), event.GetEventObject(), event.GetInt()});
        event.Skip();
    }
};

// A frame with a filter list over a pool that owns its records (deleted
// when the pool is cleared at the end, as the application does).
class ListWindow : public testing::Test {
protected:
    void SetUp() override
    {
        pool = new bxPool(1000);
        frame = new wxFrame(nullptr, wxID_ANY, "lists", wxPoint(0, 0), wxSize(700, 500));
        list = new bxFilterList(frame, wxID_ANY, pool, nullptr, "Devices");
        Record prototype("prototype");
        list->SetColumnsFromObject(&prototype);
        frame->Show();
        ASSERT_TRUE(nfutest::RunEventLoopUntil([this] { return frame->IsShownOnScreen(); }, 5000));
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        pool->Clear(true, true, false);
        delete pool;
    }

    Record* Add(const wxString& name, const wxString& address = "192.168.1.1", uint32_t serial = 0,
                const wxString& description = wxString())
    {
        auto* record = new Record(name, address, serial, description);
        pool->Add(record);
        return record;
    }
    bxBaseListPropertyGrid* ctrl() const { return list->GetListCtrl(); }
    // The texts of one column, top to bottom.
    std::vector<wxString> Column(int column = 0) const
    {
        std::vector<wxString> texts;
        for (long row = 0; row < ctrl()->GetItemCount(); ++row)
            texts.push_back(ctrl()->GetItemText(row, column));
        return texts;
    }
    std::vector<wxString> SelectedRows() const
    {
        std::vector<wxString> texts;
        for (long row = ctrl()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
             row = ctrl()->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            texts.push_back(ctrl()->GetItemText(row));
        return texts;
    }
    long RowOf(const wxString& name) const { return ctrl()->FindItem(-1, name); }
    void SelectRow(long row, bool on = true)
    {
        ctrl()->SetItemState(row, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    // Sets the filter text and applies it at once, as the Refresh button does.
    void Filter(const wxString& text)
    {
        list->GetFilterField()->GetTextField()->ChangeValue(text);
        list->GetFilterField()->GetTextField()->SetInsertionPointEnd();
        wxCommandEvent refresh(wxEVT_BUTTON, bxFilterComboCtrl::ID_REFRESH_BUTTON);
        refresh.SetEventObject(list->GetFilterField()->GetRefreshButton());
        list->GetFilterField()->GetRefreshButton()->GetEventHandler()->ProcessEvent(refresh);
    }
    void ClickHeader(int column)
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, ctrl()->GetId());
        click.SetEventObject(ctrl());
        click.m_col = column;
        ctrl()->GetEventHandler()->ProcessEvent(click);
    }
    void Menu(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(command);
    }

    bxPool* pool = nullptr;
    wxFrame* frame = nullptr;
    bxFilterList* list = nullptr;
};

}  // namespace listtest
