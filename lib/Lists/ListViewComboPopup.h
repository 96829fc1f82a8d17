// The pop-up of the filter field's history: a one-column report list that
// serves as a combo control's pop-up. Moving the pointer selects the row
// under it; a left click hands that row's text to the combo control as its
// selection (with the combo control's selection event) and closes the
// pop-up.
#pragma once

#include <wx/combo.h>
#include <wx/listctrl.h>

class bxListViewComboPopup : public wxListView, public wxComboPopup {
public:
    bxListViewComboPopup() = default;

    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    void SetStringValue(const wxString& text) override;
    wxString GetStringValue() const override { return m_Value; }

    // What a click does: take the selected row (if any), close the pop-up
    // and announce the choice.
    void ChooseSelectedRow();

private:
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseClick(wxMouseEvent& event);

    wxString m_Value;

    wxDECLARE_EVENT_TABLE();
};
