// A report-style list control whose rows stand for model objects. The
// control is virtual: it keeps no rows of its own and asks this class for the
// texts, pictures and colours of the rows it shows, so that a row costs the
// same whether it is on screen or not (the toolkit's own rows measure every
// cell's text as it is set). The owner still fills columns and rows through
// the methods below and stores each row's object as the row's item data;
// SetItem, GetItemData, GetItemTextColour, DeleteItem and DeleteAllItems
// stand in for the control's own (call them on this class, not on
// wxListCtrl).
// This base passes every mouse event on to the native control and lets a
// left-button release travel on up to the parent windows, so that the panel
// around the list and the window around that hear it as well.
#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class bxBaseList : public wxListCtrl {
public:
    // wxLC_VIRTUAL is always added to the style.
    bxBaseList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
    ~bxBaseList() override;

    // Clears the selected state of every selected row.
    virtual void DeselectAll();
    virtual void OnItemSelected(wxListEvent& event);
    virtual void OnItemDeselected(wxListEvent& event);

    // Inserts a row from the item: its text and picture become the first
    // cell, its data the row's data, its colours the row's. With a sort style
    // the row goes where the text of its first column belongs among the
    // others, as the native control does on platforms that sort on insertion
    // (equal texts keep their order of arrival), otherwise at the item's
    // index; the returned index is where it went. Selection and focus stay
    // with their rows.
    long InsertItemInOrder(wxListItem& item);
    // Between these two, InsertItemInOrder appends (the returned index holds
    // until ThawOrder) and rows are not drawn one by one; ThawOrder puts all
    // rows in that order at once (unless the caller sorts them itself): for
    // many rows, where each insertion in order would move the rows below.
    void FreezeOrder() { m_OrderFrozen = true; }
    void ThawOrder(bool sort = true);

    // Sets one cell (the item's index and column) from the item: its text,
    // and its picture where the item has one; the row is drawn again.
    bool SetItem(wxListItem& item);
    bool SetItem(long row, int column, const wxString& text, int image = -1);
    // Cells made when they are first shown or read: the filler sets the
    // cells of the row it is given (with SetItem). A row's cells are due for
    // it once marked, and again after each mark, so that a row whose object
    // changes costs nothing until it is shown.
    void SetCellFiller(std::function<void(long row)> filler) { m_CellFiller = std::move(filler); }
    void MarkCellsDue(long row);
    // The row's data (0 for no such row).
    wxUIntPtr GetItemData(long row) const;
    // The row's text colour (none for no such row or colour).
    wxColour GetItemTextColour(long row) const;
    // Deletes the row (selection and focus stay with the other rows).
    bool DeleteItem(long row);
    // Deletes every row, without selection events.
    bool DeleteAllItems();
    bool DeleteColumn(int column) override;

    // The first row whose data is `data`, or -1, and all of them in order; no
    // search through the rows.
    long FindRowOf(wxUIntPtr data) const;
    std::vector<long> FindRowsOf(wxUIntPtr data) const;
    bool HasRowOf(wxUIntPtr data) const { return m_RowsOfData.count(data) != 0; }

    // The order in which the native control sorts row texts: ignoring case
    // first, then lower case before upper case.
    static int CompareRowTexts(const wxString& a, const wxString& b);

    // What the control shows, read from the rows.
    wxString OnGetItemText(long row, long column) const override;
    int OnGetItemImage(long row) const override;
    int OnGetItemColumnImage(long row, long column) const override;
    wxItemAttr* OnGetItemAttr(long row) const override;

protected:
    struct Row {
        wxUIntPtr data = 0;
        std::vector<wxString> texts;  // one per column
        std::vector<int> images;      // one per column, -1 for none
        int attr = -1;                // index into the shared attributes, -1 for none
        mutable long index = 0;       // the row's place as last numbered
        mutable const void* sortKey = nullptr;  // free for the comparison of a sort
        mutable bool cellsDue = false;          // the filler is to set the cells
    };

    // Puts the rows in a new order by `before` (stable: rows that compare
    // equal keep their order); selection and focus go with their rows.
    void SortRows(const std::function<bool(const Row& a, const Row& b)>& before);
    const Row* GetRow(long row) const;
    static const wxString& FirstText(const Row& row);

    // Whether row states are being moved by this class, not by the user: the
    // selection events that this causes are not meant for anybody.
    bool IsMovingRowStates() const { return m_MovingRowStates > 0; }

    // The rows' cells follow the columns as they come and go.
    long DoInsertColumn(long column, const wxListItem& info) override;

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
    void OnBaseItemSelected(wxListEvent& event);
    void OnBaseItemDeselected(wxListEvent& event);
    int SharedAttr(const wxListItem& item);
    // Renumbers the rows whose index may be out of date.
    void Renumber() const;
    // The selected rows from `first` on, in order.
    std::vector<long> SelectedRowsFrom(long first) const;
    void SetRowStateQuietly(long row, long state, long mask);
    // Moves the focus with its row, where the control does not.
    void MoveFocusTo(long row);
    // The row, with its cells filled where they are due.
    const Row* GetFilledRow(long row) const;
    // The order of the sort style between two first texts (0 without one).
    int CompareFirstTexts(const wxString& a, const wxString& b) const;
    bool IsSorted() const { return HasFlag(wxLC_SORT_ASCENDING) || HasFlag(wxLC_SORT_DESCENDING); }

    std::vector<std::unique_ptr<Row>> m_Rows;
    std::unordered_multimap<wxUIntPtr, Row*> m_RowsOfData;
    // Every row above this index has its place in Row::index.
    mutable size_t m_NumberedBelow = 0;
    std::vector<std::unique_ptr<wxItemAttr>> m_Attrs;
    int m_MovingRowStates = 0;
    bool m_OrderFrozen = false;
    std::function<void(long row)> m_CellFiller;
    bool m_FillingCells = false;

    wxDECLARE_EVENT_TABLE();
};
