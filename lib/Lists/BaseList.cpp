#include "Lists/BaseList.h"

#ifdef __WXMSW__
#include <wx/msw/wrapcctl.h>
#endif

wxBEGIN_EVENT_TABLE(bxBaseList, wxListCtrl)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, bxBaseList::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(wxID_ANY, bxBaseList::OnItemDeselected)
    EVT_MOUSE_EVENTS(bxBaseList::OnBaseMouseEvent)
wxEND_EVENT_TABLE()

bxBaseList::bxBaseList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style, wxDefaultValidator, "listCtrl")
{
#ifdef __WXMSW__
    // The base class made the control before this class's MSWGetStyle could
    // take part.
    const HWND handle = static_cast<HWND>(GetHWND());
    ::SetWindowLong(handle, GWL_STYLE, ::GetWindowLong(handle, GWL_STYLE) & ~(LVS_SORTASCENDING | LVS_SORTDESCENDING));
#endif
}

void bxBaseList::DeselectAll()
{
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        SetItemState(row, 0, wxLIST_STATE_SELECTED);
}

void bxBaseList::OnItemSelected(wxListEvent& event) { event.Skip(); }

void bxBaseList::OnItemDeselected(wxListEvent& event) { event.Skip(); }

int bxBaseList::CompareRowTexts(const wxString& a, const wxString& b)
{
    // Lower case before upper case where only the case differs.
    const int ignoringCase = a.CmpNoCase(b);
    return ignoringCase != 0 ? ignoringCase : -a.Cmp(b);
}

long bxBaseList::InsertItemInOrder(wxListItem& item)
{
    const bool ascending = HasFlag(wxLC_SORT_ASCENDING);
    const bool descending = HasFlag(wxLC_SORT_DESCENDING);
    if (ascending || descending) {
        // After the last row that does not sort behind the new one (binary
        // search, so equal texts keep their order of arrival).
        long low = 0;
        long high = GetItemCount();
        while (low < high) {
            const long middle = low + (high - low) / 2;
            int order = CompareRowTexts(GetItemText(middle), item.GetText());
            if (descending)
                order = -order;
            if (order <= 0)
                low = middle + 1;
            else
                high = middle;
        }
        item.SetId(low);
    }
    return InsertItem(item);
}

#ifdef __WXMSW__
WXDWORD bxBaseList::MSWGetStyle(long style, WXDWORD* exstyle) const
{
    return wxListCtrl::MSWGetStyle(style, exstyle) & ~(LVS_SORTASCENDING | LVS_SORTDESCENDING);
}
#endif

void bxBaseList::PassMouseEventOn(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_LEFT_UP)
        event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
    event.Skip();
}

void bxBaseList::OnBaseMouseEvent(wxMouseEvent& event) { PassMouseEventOn(event); }
