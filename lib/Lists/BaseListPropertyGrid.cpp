#include "Lists/BaseListPropertyGrid.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <utility>
#include <vector>

// The selected and deselected rows reach OnItemSelected / OnItemDeselected
// through the base class's entries (they are virtual), so they are not
// listed again here.
wxBEGIN_EVENT_TABLE(bxBaseListPropertyGrid, bxBaseList)
    EVT_COMMAND(wxID_ANY, bxEVT_PROPERTY_CHANGED, bxBaseListPropertyGrid::OnPropertyChangedEvent)
    EVT_LIST_ITEM_ACTIVATED(wxID_ANY, bxBaseListPropertyGrid::OnItemActivated)
    EVT_LIST_COL_CLICK(wxID_ANY, bxBaseListPropertyGrid::OnColumnClick)
    EVT_KEY_DOWN(bxBaseListPropertyGrid::OnKeyDown)
    EVT_MOUSE_EVENTS(bxBaseListPropertyGrid::OnMouseEvent)
wxEND_EVENT_TABLE()

bxBaseListPropertyGrid::bxBaseListPropertyGrid(wxWindow* parent, wxWindowID id, bxPropertyGrid* /*grid*/,
                                               const wxPoint& pos, const wxSize& size, long style)
    : bxBaseList(parent, id, pos, size, style)
{
}

bxObjectWithProperties* bxBaseListPropertyGrid::GetRowObject(long row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    return reinterpret_cast<bxObjectWithProperties*>(GetItemData(row));
}

long bxBaseListPropertyGrid::FindRow(const bxObjectWithProperties* object) const
{
    return object ? FindRowOf(reinterpret_cast<wxUIntPtr>(object)) : -1;
}

void bxBaseListPropertyGrid::SelectObjectsOfSelectedRows()
{
    // Each row whose state differs from its object's is announced as the
    // control announces a single row, in the order of the rows, so that
    // whoever hears rows selected (the filter list deselects objects of
    // other kinds) hears these too. Each change may change rows further
    // down: every row is checked again just before it is announced.
    std::vector<long> rows;
    const long count = GetItemCount();
    for (long row = 0; row < count; ++row) {
        const bxObjectWithProperties* object = GetRowObject(row);
        if (object && object->IsSelected() != (GetItemState(row, wxLIST_STATE_SELECTED) != 0))
            rows.push_back(row);
    }
    for (long row : rows) {
        const bxObjectWithProperties* object = GetRowObject(row);
        const bool selected = GetItemState(row, wxLIST_STATE_SELECTED) != 0;
        if (!object || object->IsSelected() == selected)
            continue;
        wxListEvent event(selected ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED, GetId());
        event.SetEventObject(this);
        event.m_itemIndex = row;
        GetEventHandler()->ProcessEvent(event);
    }
}

void bxBaseListPropertyGrid::CheckSelectionAfterInput()
{
    if (m_SelectionCheckPending)
        return;
    m_SelectionCheckPending = true;
    CallAfter([this] {
        m_SelectionCheckPending = false;
        SelectObjectsOfSelectedRows();
    });
}

void bxBaseListPropertyGrid::DeselectAll()
{
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        SetItemState(row, 0, wxLIST_STATE_SELECTED);
        if (bxObjectWithProperties* object = GetRowObject(row))
            object->SetSelected(false, true, false);
    }
}

void bxBaseListPropertyGrid::OnItemSelected(wxListEvent& event)
{
    if (bxObjectWithProperties* object = GetRowObject(event.GetIndex())) {
        object->SetSelected(true, true, m_ControlKeyDown);
        OnObjectSelected(object);
    }
    event.Skip();
}

void bxBaseListPropertyGrid::OnItemDeselected(wxListEvent& event)
{
    if (m_DeletingRow) {
        event.Skip();
        return;
    }
    // No row: the control deselected many rows at once.
    if (event.GetIndex() < 0) {
        SelectObjectsOfSelectedRows();
        event.Skip();
        return;
    }
    if (bxObjectWithProperties* object = GetRowObject(event.GetIndex())) {
        object->SetSelected(false, true, m_ControlKeyDown);
        OnObjectDeselected(object);
    }
    event.Skip();
}

void bxBaseListPropertyGrid::OnPropertyChangedEvent(wxCommandEvent& /*event*/) {}

void bxBaseListPropertyGrid::SortByColumn(int column, bool ascending)
{
    if (column == -1)
        column = m_SortColumn;
    // Remembered, so that rows added later and the next click follow it.
    m_SortColumn = column;
    m_SortAscending = ascending;

    const wxString key = column >= 0 && static_cast<size_t>(column) < m_ColumnKeys.size()
                             ? m_ColumnKeys[column] : wxString();
    // The property of the sort column for every row's object, looked up
    // once per sort.
    const long count = GetItemCount();
    for (long row = 0; row < count; ++row) {
        const auto* object = reinterpret_cast<const bxObjectWithProperties*>(GetItemData(row));
        GetRow(row)->sortKey = object ? object->GetPropertyByName(key) : nullptr;
    }
    SortRows([ascending](const Row& first, const Row& second) {
        auto* a = static_cast<bxProperty*>(const_cast<void*>(first.sortKey));
        auto* b = static_cast<bxProperty*>(const_cast<void*>(second.sortKey));
        if (a && b) {
            const int order = a->Compare(b);
            if (order != 0)
                return ascending ? order < 0 : order > 0;
        }
        return CompareRowTexts(FirstText(first), FirstText(second)) < 0;
    });
}

long bxBaseListPropertyGrid::DoInsertColumn(long column, const wxListItem& info)
{
    const long index = bxBaseList::DoInsertColumn(column, info);
    if (index >= 0 && static_cast<size_t>(index) <= m_ColumnKeys.size())
        m_ColumnKeys.Insert(info.GetText(), index);
    return index;
}

bool bxBaseListPropertyGrid::DeleteColumn(int column)
{
    // The generic control asserts on a column it does not have and still
    // reports success.
    if (column < 0 || column >= GetColumnCount())
        return false;
    const bool deleted = bxBaseList::DeleteColumn(column);
    if (deleted && column >= 0 && static_cast<size_t>(column) < m_ColumnKeys.size())
        m_ColumnKeys.RemoveAt(column);
    return deleted;
}

bool bxBaseListPropertyGrid::DeleteItem(long row, bool deselect)
{
    if (deselect) {
        bxObjectWithProperties* object = GetRowObject(row);
        if (object && object->IsSelected())
            object->SetSelected(false, true, false);
    }
    // Windows' list view deselects a selected row as it deletes it: that
    // deselects no object.
    m_DeletingRow = true;
    const bool deleted = bxBaseList::DeleteItem(row);
    m_DeletingRow = false;
    return deleted;
}

void bxBaseListPropertyGrid::OnItemActivated(wxListEvent& event)
{
    if (bxObjectWithProperties* object = GetRowObject(event.GetIndex()))
        object->OnActivated();
}

void bxBaseListPropertyGrid::OnColumnClick(wxListEvent& event)
{
    m_SortAscending = !m_SortAscending;
    SortByColumn(event.GetColumn(), m_SortAscending);
    m_SortColumn = event.GetColumn();
}

void bxBaseListPropertyGrid::OnMouseEvent(wxMouseEvent& event)
{
    m_ControlKeyDown = event.ControlDown();
    // Shift with a click selects a range of rows, which the control does
    // not announce row by row.
    if (event.ShiftDown() && (event.ButtonDown() || event.ButtonDClick()))
        CheckSelectionAfterInput();
    event.Skip();
}

void bxBaseListPropertyGrid::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 'A' && event.ControlDown()) {
        // Each selection goes back to this list as a row state through the
        // filter list; collect first so that nothing shifts underneath.
        std::vector<bxObjectWithProperties*> objects;
        const long count = GetItemCount();
        objects.reserve(count);
        for (long row = 0; row < count; ++row)
            objects.push_back(GetRowObject(row));
        for (bxObjectWithProperties* object : objects)
            if (object)
                object->SetSelected(true, true, false);
    } else if (event.ShiftDown()) {
        // Shift with a move of the current row selects a range of rows.
        CheckSelectionAfterInput();
    }
    event.Skip();
}

void bxBaseListPropertyGrid::OnObjectSelected(bxObjectWithProperties* /*object*/) {}

void bxBaseListPropertyGrid::OnObjectDeselected(bxObjectWithProperties* /*object*/) {}
