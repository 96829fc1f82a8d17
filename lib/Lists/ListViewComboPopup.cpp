/*
 * Keeps the row the pointer is on apart from the value the combo control reads. Hovering only
 * moves the list's selection, while m_Value changes when a click commits that selection or the
 * combo control passes in its text.
 */
#include "Lists/ListViewComboPopup.h"

wxBEGIN_EVENT_TABLE(bxListViewComboPopup, wxListView)
    EVT_MOTION(bxListViewComboPopup::OnMouseMove)
    EVT_LEFT_DOWN(bxListViewComboPopup::OnMouseClick)
wxEND_EVENT_TABLE()

bool bxListViewComboPopup::Create(wxWindow* parent)
{
    return wxListView::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_SIMPLE);
}

void bxListViewComboPopup::SetStringValue(const wxString& text)
{
    // Text that matches no row still becomes the value; the selection then stays where it was.
    const long row = wxListView::FindItem(-1, text);
    if (row != wxNOT_FOUND)
        Select(row);
    m_Value = text;
}

void bxListViewComboPopup::OnMouseMove(wxMouseEvent& event)
{
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    // A row that is already selected is left alone, so motion within one row causes no
    // reselection.
    if (row != wxNOT_FOUND && !IsSelected(row)) {
        for (long other = GetFirstSelected(); other != -1; other = GetNextSelected(other))
            Select(other, false);
        Select(row);
    }
    event.Skip();
}

void bxListViewComboPopup::OnMouseClick(wxMouseEvent& /*event*/) { ChooseSelectedRow(); }

void bxListViewComboPopup::ChooseSelectedRow()
{
    const long row = GetFirstSelected();
    const bool chosen = row != -1;
    if (chosen)
        m_Value = GetItemText(row);
    // The pop-up closes even when nothing was selected, but then no event goes out and m_Value
    // keeps its former text.
    Dismiss();
    wxComboCtrl* combo = GetComboCtrl();
    if (!chosen || !combo)
        return;
    wxCommandEvent choice(wxEVT_COMBOBOX, combo->GetId());
    choice.SetEventObject(combo);
    choice.SetString(m_Value);
    combo->GetEventHandler()->ProcessEvent(choice);
}
