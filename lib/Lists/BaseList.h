// A report-style list control whose rows stand for model objects. It holds
// no model itself: the owner fills columns and rows and stores each row's
// object as the row's item data. This base passes every mouse event on to
// the native control and lets a left-button release travel on up to the
// parent windows, so that the panel around the list and the window around
// that hear it as well.
#pragma once

#include <wx/listctrl.h>

class bxBaseList : public wxListCtrl {
public:
    bxBaseList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

    // Clears the selected state of every selected row.
    virtual void DeselectAll();
    virtual void OnItemSelected(wxListEvent& event);
    virtual void OnItemDeselected(wxListEvent& event);

    // Inserts a row. With a sort style the row goes where the text of its
    // first column belongs among the others, as the native control does on
    // platforms that sort on insertion; the returned index is where it went.
    long InsertItemInOrder(wxListItem& item);

    // The order in which the native control sorts row texts: ignoring case
    // first, then lower case before upper case.
    static int CompareRowTexts(const wxString& a, const wxString& b);

protected:
    // Every mouse event goes on to the native control; a left-button release
    // also goes up to the parents.
    void PassMouseEventOn(wxMouseEvent& event);

#ifdef __WXMSW__
    // The rows are placed by InsertItemInOrder alone: Windows' list view
    // would place them once more by its own comparison, which puts equal
    // texts in reverse order of arrival.
    WXDWORD MSWGetStyle(long style, WXDWORD* exstyle) const override;
#endif

private:
    void OnBaseMouseEvent(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};
