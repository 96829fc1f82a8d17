#include "Lists/BaseListPropertyGrid.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <unordered_map>
#include <unordered_set>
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

namespace {

// What the native sort's comparison callback needs: the property of the
// sort column for every row's object, looked up once per sort.
struct SortContext {
    std::unordered_map<wxIntPtr, bxProperty*> properties;
    bool ascending = true;
};

int wxCALLBACK CompareRows(wxIntPtr first, wxIntPtr second, wxIntPtr data)
{
    const auto* context = reinterpret_cast<const SortContext*>(data);
    bxProperty* a = context->properties.at(first);
    bxProperty* b = context->properties.at(second);
    if (!a || !b)
        return 0;
    const int order = a->Compare(b);
    return context->ascending ? order : -order;
}

}  // namespace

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
    if (!object)
        return -1;
    const wxUIntPtr data = reinterpret_cast<wxUIntPtr>(object);
    const long count = GetItemCount();
    const auto known = m_RowOfObject.find(data);
    if (known != m_RowOfObject.end() && known->second < count && GetItemData(known->second) == data)
        return known->second;
    // Rows were added, removed or sorted since: read every row's object
    // (its data alone: the control's own search copies each row's texts).
    m_RowOfObject.clear();
    for (long row = 0; row < count; ++row)
        m_RowOfObject.emplace(GetItemData(row), row);  // the first row of an object stays
    const auto found = m_RowOfObject.find(data);
    return found == m_RowOfObject.end() ? -1 : found->second;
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

    std::unordered_set<wxUIntPtr> selected;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.insert(GetItemData(row));

    const wxString key = column >= 0 && static_cast<size_t>(column) < m_ColumnKeys.size()
                             ? m_ColumnKeys[column] : wxString();
    SortContext context;
    context.ascending = ascending;
    const long count = GetItemCount();
    for (long row = 0; row < count; ++row) {
        const wxUIntPtr data = GetItemData(row);
        const auto* object = reinterpret_cast<const bxObjectWithProperties*>(data);
        context.properties[static_cast<wxIntPtr>(data)] = object ? object->GetPropertyByName(key) : nullptr;
    }
    SortItems(CompareRows, reinterpret_cast<wxIntPtr>(&context));

    for (long row = 0; row < count; ++row)
        if (selected.count(GetItemData(row)))
            SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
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
    }
    event.Skip();
}

void bxBaseListPropertyGrid::OnObjectSelected(bxObjectWithProperties* /*object*/) {}

void bxBaseListPropertyGrid::OnObjectDeselected(bxObjectWithProperties* /*object*/) {}
