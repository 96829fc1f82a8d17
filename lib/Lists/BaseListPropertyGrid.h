// The list control of the list views: each row's item data is the object
// with properties it shows (never owned), each column shows one property,
// found by the column's heading. Row selection is turned into the objects'
// own selected flags (with notification); the filter list turns the
// objects' selection events back into row states, and because SetSelected
// does nothing when the flag already has the value, the exchange ends. The
// control is virtual, and a virtual control does not announce every row
// whose state it changes: where it changes many at once (a click that ends a
// selection of many, Shift with a click or an arrow key) the objects are
// brought in line with the rows afterwards.
#pragma once

#include "Lists/BaseList.h"

#include <wx/arrstr.h>

class bxObjectWithProperties;
class bxPropertyGrid;

class bxBaseListPropertyGrid : public bxBaseList {
public:
    // The property grid is accepted for the callers' sake and not used.
    bxBaseListPropertyGrid(wxWindow* parent, wxWindowID id, bxPropertyGrid* grid,
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                           long style = wxLC_REPORT);

    // Clears every selected row and deselects its object, with notification.
    void DeselectAll() override;
    void OnItemSelected(wxListEvent& event) override;
    void OnItemDeselected(wxListEvent& event) override;

    virtual void OnPropertyChangedEvent(wxCommandEvent& event);
    // Orders the rows by the property shown in the column (-1: the column
    // of the last sort), through the properties' own comparison, rows with
    // equal values (or without the property) in the order of their first
    // texts, and remembers column and direction; the selected objects stay
    // selected.
    virtual void SortByColumn(int column, bool ascending);
    // Deletes the row; with deselect its object is deselected first.
    virtual bool DeleteItem(long row, bool deselect);
    using bxBaseList::DeleteItem;
    bool DeleteColumn(int column) override;
    virtual void OnItemActivated(wxListEvent& event);
    // Each click on a header sorts by that column, descending and ascending
    // in turn (one direction for the whole list).
    virtual void OnColumnClick(wxListEvent& event);
    virtual void OnMouseEvent(wxMouseEvent& event);
    // Ctrl+A selects the objects of all rows.
    virtual void OnKeyDown(wxKeyEvent& event);
    virtual void OnObjectSelected(bxObjectWithProperties* object);
    virtual void OnObjectDeselected(bxObjectWithProperties* object);

    bxObjectWithProperties* GetRowObject(long row) const;
    // The first row that shows the object, or -1, without a search through
    // the rows.
    long FindRow(const bxObjectWithProperties* object) const;
    // Selects the objects of the selected rows and deselects those of the
    // others where the flag differs, each through a selection event of its
    // row as the control sends for a single row.
    void SelectObjectsOfSelectedRows();

    // The heading of every column, in column order: the sort keys.
    const wxArrayString& GetColumnKeys() const { return m_ColumnKeys; }
    bool IsSortAscending() const { return m_SortAscending; }
    int GetSortColumn() const { return m_SortColumn; }
    bool IsControlKeyDown() const { return m_ControlKeyDown; }

protected:
    // Every way of inserting a column ends here; the heading becomes the
    // column's key.
    long DoInsertColumn(long column, const wxListItem& info) override;

private:
    // Brings the objects in line with the rows once the control has handled
    // the input at hand.
    void CheckSelectionAfterInput();

    bool m_SortAscending = true;
    int m_SortColumn = 0;
    wxArrayString m_ColumnKeys;
    bool m_ControlKeyDown = false;
    bool m_DeletingRow = false;
    bool m_SelectionCheckPending = false;

    wxDECLARE_EVENT_TABLE();
};
