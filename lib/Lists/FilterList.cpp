#include "Lists/FilterList.h"

#include "Lists/RowImages.h"
#include "Object/Pool.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int FIRST_CELL_MARGIN = 8;  // room the control keeps around a cell's text and picture

}  // namespace

const wxColour bxFilterList::kBackground(30, 30, 30);
const wxColour bxFilterList::kText(150, 150, 150);

wxBEGIN_EVENT_TABLE(bxFilterList, wxPanel)
    EVT_CONTEXT_MENU(bxFilterList::OnContextMenu)
    EVT_COMMAND(wxID_ANY, bxEVT_PROPERTY_CHANGED, bxFilterList::OnObjectChanged)
    EVT_COMMAND(wxID_ANY, bxEVT_OBJECT_SELECTED, bxFilterList::OnObjectSelected)
    EVT_COMMAND(wxID_ANY, bxEVT_OBJECT_DESELECTED, bxFilterList::OnObjectDeselected)
    EVT_COMMAND(wxID_ANY, bxEVT_FILTER_CHANGED, bxFilterList::OnFilterChanged)
    EVT_COMMAND(wxID_ANY, bxEVT_POOL, bxFilterList::OnPoolChanged)
    EVT_COMMAND(wxID_ANY, bxEVT_OBJECT_DESTROYED, bxFilterList::OnObjectDestroyed)
    EVT_MENU(wxID_ANY, bxFilterList::OnMenuCommand)
wxEND_EVENT_TABLE()

namespace {

// The objects' texts are told apart from the description "Group", whose
// objects may be selected together with any others.
const char* const kDescriptionLabel = "GenericDescription";
const char* const kGroupDescription = "Group";

// Rows keep their object's address as item data; a notification's sender
// is compared by address only (a sender that is being destroyed is no
// longer an object with properties).
const void* AddressOf(const wxObject* object) { return object; }

bxObjectWithProperties* SenderOf(const wxCommandEvent& event)
{
    return dynamic_cast<bxObjectWithProperties*>(event.GetEventObject());
}

}  // namespace

bxFilterList::bxFilterList(wxWindow* parent, wxWindowID id, bxPool* pool, bxPropertyGrid* grid,
                           const wxString& name, const wxString& baseFilter, int /*unused*/)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_Pool(pool)
{
    SetName(name);
    BuildChildren(grid, baseFilter);
    SetBackgroundColour(kBackground);
    SetForegroundColour(kText);
    m_List->SetBackgroundColour(kBackground);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &bxFilterList::OnColumnChooser, this, ID_LIST);
    Bind(wxEVT_LIST_ITEM_SELECTED, &bxFilterList::OnRowSelected, this, ID_LIST);
    m_RowImages = bxCreateRowImageList();
    m_List->AssignImageList(m_RowImages, wxIMAGE_LIST_SMALL);
    m_List->SetCellFiller([this](long row) { FillCells(row); });
    if (m_Pool)
        m_Pool->AddEventHandler(this);
    RebuildRows();
}

bxFilterList::~bxFilterList()
{
    for (bxObjectWithProperties* object : m_Listened)
        object->RemoveEventHandler(this);
    m_Listened.clear();
    bool unregistered = false;
    if (m_Pool) {
        m_Pool->RemoveEventHandlerFromAll(this);
        unregistered = m_Pool->RemoveEventHandler(this);
    }
    if (!unregistered) {
        std::printf("%s", "Remove Ref m_ObjectPool failed\n");
        std::fflush(stdout);
    }
    // The children go first, while the rows' objects are still known.
    m_FilterField->Destroy();
    m_FilterField = nullptr;
    m_List->Destroy();
    m_List = nullptr;
}

void bxFilterList::BuildChildren(bxPropertyGrid* grid, const wxString& baseFilter)
{
    m_FilterField = new bxFilterComboCtrl(this, ID_FILTER_FIELD, m_Pool ? &m_Pool->GetObjects() : nullptr,
                                          baseFilter, true, true);
    m_List = new bxBaseListPropertyGrid(this, ID_LIST, grid, wxDefaultPosition, wxDefaultSize,
                                        wxLC_REPORT | wxBORDER_NONE | wxLC_SORT_ASCENDING);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_FilterField, 0, wxEXPAND | wxALL, 2);
    sizer->Add(m_List, 1, wxEXPAND | wxALL, 2);
    SetSizerAndFit(sizer);
}

bool bxFilterList::IsListening(const bxObjectWithProperties* object) const
{
    return m_Listened.count(const_cast<bxObjectWithProperties*>(object)) != 0;
}

// --- Columns ---

int bxFilterList::MeasureText(const wxString& text) const
{
    // Each text is measured once for the panel's font: a filter change lists
    // the same texts again and again.
    const wxFont font = GetFont();
    if (!font.IsSameAs(m_MeasuredFont) || m_TextWidths.size() > 100000) {
        m_TextWidths.clear();
        m_MeasuredFont = font;
    }
    const auto known = m_TextWidths.find(text);
    if (known != m_TextWidths.end())
        return known->second;
    const int width = GetTextExtent(text).x;
    m_TextWidths.emplace(text, width);
    return width;
}

void bxFilterList::SetColumnsFromObject(bxObjectWithProperties* prototype)
{
    while (m_List->GetColumnCount() > 0)
        RemoveListColumn(0);
    if (!prototype)
        return;
    bxPropertyList columns;
    prototype->GetColumnProperties(&columns);
    for (bxProperty* property : columns) {
        m_AvailableTitles.Add(property->GetName());
        m_AvailableLabels.Add(property->GetLabel());
        if (property->GetUntranslatedName() != property->GetName())
            m_FilterField->RegisterColumnAlias(property->GetUntranslatedName(), property->GetLabel());
        AddListColumn(property->GetName(), -1, property->GetLabel(), wxLIST_FORMAT_LEFT);
    }
}

void bxFilterList::AddListColumn(const wxString& title, int width, const wxString& label, int format)
{
    const wxString shownLabel = label.empty() ? title : label;
    m_ShownTitles.Add(title);
    m_ShownLabels.Add(shownLabel);
    if (width == -1)
        width = MeasureText(title) + 70;
    m_List->InsertColumn(m_List->GetColumnCount(), title, format, width);
    m_FilterField->RegisterColumn(title, shownLabel);
}

void bxFilterList::RemoveListColumn(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < m_ShownTitles.size()) {
        m_FilterField->UnregisterColumn(m_ShownTitles[index], m_ShownLabels[index]);
        m_ShownTitles.RemoveAt(index);
        m_ShownLabels.RemoveAt(index);
    }
    m_List->DeleteColumn(index);
}

// --- Rows ---

void bxFilterList::FillCell(long row, int column, bxObjectWithProperties* object)
{
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    object->GetListItem(m_ShownLabels[column], item);
    m_List->SetItem(item);
}

void bxFilterList::AddRow(bxObjectWithProperties* object)
{
    if (m_ShownLabels.empty() || !object)
        return;
    wxListItem item;
    item.SetId(m_List->GetItemCount());
    item.SetColumn(0);
    object->GetListItem(m_ShownLabels[0], item);
    item.SetTextColour(kText);
    item.SetData(object);
    const long row = m_List->InsertItemInOrder(item);
    if (row < 0)
        return;
    ++m_RowCounts[AddressOf(object)];
    Listen(object);

    // The first cell's text and, where the row has a picture there, the
    // picture's room: without it the text is cut by the picture's width.
    int width = MeasureText(object->GetPropertyValueString(m_ShownLabels[0])) + FIRST_CELL_MARGIN;
    int imageWidth = 0, imageHeight = 0;
    if ((item.GetMask() & wxLIST_MASK_IMAGE) && item.GetImage() >= 0 && m_RowImages &&
        m_RowImages->GetSize(item.GetImage(), imageWidth, imageHeight))
        width += imageWidth + FIRST_CELL_MARGIN;
    if (m_List->GetColumnWidth(0) < width)
        m_List->SetColumnWidth(0, width);
    // The other cells when the row is shown.
    m_List->MarkCellsDue(row);

    if (object->IsSelected())
        m_List->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void bxFilterList::UpdateRow(long row)
{
    bxObjectWithProperties* object = m_List->GetRowObject(row);
    if (!object || m_ShownLabels.empty())
        return;
    // The first cell at once (rows are placed by its text), the others when
    // the row is shown.
    FillCell(row, 0, object);
    m_List->MarkCellsDue(row);
}

void bxFilterList::FillCells(long row)
{
    bxObjectWithProperties* object = m_List->GetRowObject(row);
    if (!object)
        return;
    for (size_t column = 1; column < m_ShownLabels.size(); ++column)
        FillCell(row, static_cast<int>(column), object);
}

bool bxFilterList::PassesFilter(bxObjectWithProperties* object) { return m_FilterField->Passes(object); }

void bxFilterList::TryAddRow(bxObjectWithProperties* object)
{
    if (m_List->GetColumnCount() == 0 || !PassesFilter(object))
        return;
    // An object that the pool moved to its end is announced again: it keeps
    // its one row.
    if (HasRow(object)) {
        UpdateRow(m_List->FindRow(object));
        return;
    }
    AddRow(object);
}

bool bxFilterList::HasRow(const bxObjectWithProperties* object) const
{
    return m_RowCounts.count(AddressOf(object)) != 0;
}

void bxFilterList::Listen(bxObjectWithProperties* object)
{
    object->AddEventHandler(this);
    m_Listened.insert(object);
}

void bxFilterList::StopListening(bxObjectWithProperties* object)
{
    if (m_Listened.erase(object))
        object->RemoveEventHandler(this);
}

void bxFilterList::DeleteRow(long row)
{
    const void* object = reinterpret_cast<const void*>(m_List->GetItemData(row));
    auto count = m_RowCounts.find(object);
    if (count != m_RowCounts.end() && --count->second <= 0)
        m_RowCounts.erase(count);
    m_List->DeleteItem(row, false);
}

void bxFilterList::DeleteRowsOf(const void* object)
{
    if (!m_RowCounts.count(object))
        return;
    const std::vector<long> rows = m_List->FindRowsOf(reinterpret_cast<wxUIntPtr>(object));
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        DeleteRow(*row);
}

void bxFilterList::DeleteAllRows()
{
    m_List->DeleteAllItems();
    m_RowCounts.clear();
}

void bxFilterList::RebuildRows()
{
    m_List->DeselectAll();
    m_List->DeleteAllItems();
    m_RowCounts.clear();
    if (!m_Pool)
        return;
    for (bxObjectWithProperties* object : m_Pool->GetObjects())
        Listen(object);
    m_Filtered.Clear();
    m_FilterField->GetFilteredObjects(&m_Filtered);

    // In the order of the sort column, then of their first texts, as if
    // added one by one and sorted.
    m_List->FreezeOrder();
    for (bxObjectWithProperties* object : m_Filtered)
        AddRow(object);
    m_List->ThawOrder(false);
    m_List->SortByColumn(-1, true);
    if (m_List->GetItemCount() > 0)
        m_List->EnsureVisible(0);
}

void bxFilterList::RemoveSelected()
{
    std::vector<long> rows;
    for (long row = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_List->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    m_List->DeselectAll();

    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const long row = *it;
        bxObjectWithProperties* object = m_List->GetRowObject(row);
        m_List->SetItemState(row, 0, wxLIST_STATE_FOCUSED);
        if (object)
            StopListening(object);
        DeleteRow(row);
        if (!object || !m_Pool)
            continue;
        m_Pool->Remove(object, true, true, false);
        if (!m_Pool->Contains(object))
            m_Removed.Adopt(object);
    }
}

// --- Notifications from the pool and the objects ---

void bxFilterList::OnPoolChanged(wxCommandEvent& event)
{
    if (!m_Pool || event.GetEventObject() != m_Pool)
        return;
    auto* object = static_cast<bxObjectWithProperties*>(event.GetClientData());
    if (event.GetInt() != bxPOOL_CHANGED)
        m_DescriptionsCountedAt = -1;
    switch (event.GetInt()) {
    case bxPOOL_ADDED:
        if (object) {
            m_Removed.Release(object);  // back in a pool: owned there again
            // Heard even while filtered out, so that a change that lets it
            // pass brings its row.
            Listen(object);
            TryAddRow(object);
        }
        break;
    case bxPOOL_REMOVED:
        if (object) {
            DeleteRowsOf(object);
            if (!m_Pool->Contains(object))
                StopListening(object);
        }
        break;
    case bxPOOL_CHANGED:
        if (object && HasRow(object))
            for (long row : m_List->FindRowsOf(reinterpret_cast<wxUIntPtr>(object)))
                UpdateRow(row);
        break;
    case bxPOOL_CLEARED:
        OnPoolCleared();
        break;
    default:
        RebuildRows();
    }
}

void bxFilterList::OnPoolCleared()
{
    DeleteAllRows();
    // The objects left the pool: whoever keeps them alive no longer needs
    // this panel to hear them. Objects deleted by the clear are gone from
    // the set already (they announced their destruction).
    for (bxObjectWithProperties* object : m_Listened)
        object->RemoveEventHandler(this);
    m_Listened.clear();
    // The objects taken out with "Remove" share the fate of the pool's own:
    // a clear that keeps its objects keeps these too.
    if (m_Pool->IsClearDeletingObjects())
        m_Removed.DeleteAll(m_Pool);
}

void bxFilterList::OnObjectDestroyed(wxCommandEvent& event)
{
    const wxObject* sender = event.GetEventObject();
    if (sender == m_Pool) {
        // The filter field reads the pool's list: nothing may be filtered
        // any more.
        m_Pool = nullptr;
        DeleteAllRows();
        return;
    }
    m_Listened.erase(reinterpret_cast<bxObjectWithProperties*>(const_cast<wxObject*>(sender)));
    DeleteRowsOf(AddressOf(sender));
}

void bxFilterList::OnObjectChanged(wxCommandEvent& event)
{
    bxObjectWithProperties* object = SenderOf(event);
    if (!object)
        return;
    const long row = HasRow(object) ? m_List->FindRow(object) : -1;
    const bool passes = m_Pool && m_Pool->Contains(object) && PassesFilter(object);
    if (passes && row != -1)
        UpdateRow(row);
    else if (passes)
        AddRow(object);
    else if (row != -1)
        DeleteRow(row);
}

void bxFilterList::OnObjectSelected(wxCommandEvent& event)
{
    bxObjectWithProperties* object = SenderOf(event);
    const long row = object && HasRow(object) ? m_List->FindRow(object) : -1;
    if (row != -1)
        m_List->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void bxFilterList::OnObjectDeselected(wxCommandEvent& event)
{
    bxObjectWithProperties* object = SenderOf(event);
    const long row = object && HasRow(object) ? m_List->FindRow(object) : -1;
    if (row != -1)
        m_List->SetItemState(row, 0, wxLIST_STATE_SELECTED);
}

void bxFilterList::OnFilterChanged(wxCommandEvent& /*event*/) { RebuildRows(); }

bool bxFilterList::PoolMixesDescriptions()
{
    // A selection deselects the objects of other kinds; with one kind in the
    // pool there are none, and a click need not walk every object (thousands,
    // cold in the cache while an update run refreshes the list).
    const long count = long(m_Pool->GetCount());
    if (m_DescriptionsCountedAt == count)
        return m_DescriptionsMixed;
    m_DescriptionsMixed = false;
    bool firstSeen = false;
    wxString first;
    for (bxObjectWithProperties* object : m_Pool->GetObjects()) {
        const wxString description = object->GetValueText(kDescriptionLabel);
        if (!firstSeen) {
            first = description;
            firstSeen = true;
        } else if (description != first) {
            m_DescriptionsMixed = true;
            break;
        }
    }
    m_DescriptionsCountedAt = count;
    return m_DescriptionsMixed;
}

void bxFilterList::OnRowSelected(wxListEvent& event)
{
    event.Skip();
    bxObjectWithProperties* selected = m_List->GetRowObject(event.GetIndex());
    if (!selected || !m_Pool)
        return;
    const wxString description = selected->GetValueText(kDescriptionLabel);
    if (description == kGroupDescription || !PoolMixesDescriptions())
        return;
    std::vector<bxObjectWithProperties*> others;
    for (bxObjectWithProperties* object : m_Pool->GetObjects())
        if (object->IsSelected() && object->GetValueText(kDescriptionLabel) != description)
            others.push_back(object);
    for (bxObjectWithProperties* object : others)
        object->SetSelected(false, true, false);
}

// --- Menus ---

wxMenu* bxFilterList::CreateContextMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_REMOVE, _("Remove"));
    const long row = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (bxObjectWithProperties* object = m_List->GetRowObject(row))
        object->AddContextMenuItems(menu);
    return menu;
}

wxMenu* bxFilterList::CreateColumnMenu()
{
    auto* menu = new wxMenu;
    for (size_t i = 0; i < m_AvailableTitles.size(); ++i) {
        const int id = ID_MENU_COLUMN_FIRST + static_cast<int>(i);
        menu->AppendCheckItem(id, m_AvailableTitles[i]);
        menu->Check(id, m_ShownTitles.Index(m_AvailableTitles[i]) != wxNOT_FOUND);
    }
    return menu;
}

void bxFilterList::OnContextMenu(wxContextMenuEvent& /*event*/)
{
    if (m_ColumnChooserShown)
        return;  // the same click already showed the column chooser
    wxMenu* menu = CreateContextMenu();
    PopupMenu(menu);
    delete menu;
}

void bxFilterList::OnColumnChooser(wxListEvent& /*event*/)
{
    wxMenu* menu = CreateColumnMenu();
    PopupMenu(menu);
    delete menu;
    // Some toolkits follow the row's right click with a context menu request
    // for the same click; one menu per click is enough.
    m_ColumnChooserShown = true;
    CallAfter([this] { m_ColumnChooserShown = false; });
}

void bxFilterList::ToggleColumn(size_t available)
{
    if (available >= m_AvailableTitles.size())
        return;
    const wxString& title = m_AvailableTitles[available];
    const int shown = m_ShownTitles.Index(title);
    if (shown == wxNOT_FOUND)
        AddListColumn(title, -1, m_AvailableLabels[available], wxLIST_FORMAT_LEFT);
    else
        RemoveListColumn(shown);
    RebuildRows();
}

void bxFilterList::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id >= ID_MENU_COLUMN_FIRST) {
        ToggleColumn(static_cast<size_t>(id - ID_MENU_COLUMN_FIRST));
        return;
    }
    if (id == ID_MENU_REMOVE) {
        RemoveSelected();
        return;
    }
    if (id == ID_MENU_NOTHING)
        return;
    const long row = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (bxObjectWithProperties* object = m_List->GetRowObject(row))
        object->OnContextMenuCommand(event, this);
    else
        event.Skip();
}
