/*
 * Keeps a filter list's last column stretched to the free width, extends its context menu and
 * stores its column layout. Each size event of the inner list control leads to a new fit of the
 * last column. Commands registered with the list are bound to one handler, which passes their
 * events to the parent window. Saving and restoring share the settings keys below and identify
 * columns by label, so a stored layout doesn't depend on column numbers.
 */
#include "app/DeviceList.h"

#include "Lists/BaseListPropertyGrid.h"

#include <wx/listctrl.h>
#include <wx/tokenzr.h>
#include <wx/menu.h>

#include <algorithm>

bxDeviceList::bxDeviceList(wxWindow* parent, wxWindowID id, bxPool* pool, bxPropertyGrid* grid,
                           const wxString& name)
    : bxFilterList(parent, id, pool, grid, name)
{
    GetListCtrl()->Bind(wxEVT_SIZE, &bxDeviceList::OnListSize, this);
}

void bxDeviceList::OnListSize(wxSizeEvent& event)
{
    // Skipped so that the list control's own size handling runs as well.
    event.Skip();
    FitLastColumn();
}

void bxDeviceList::FitLastColumn()
{
    wxListCtrl* list = GetListCtrl();
    const int last = list->GetColumnCount() - 1;
    if (last < 0)
        return;
    // Taken once, before the first stretch; measured later, a stretched width would count as the
    // minimum and the column could not shrink again.
    if (m_LastColumnMinimum < 0)
        m_LastColumnMinimum = list->GetColumnWidth(last);
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += list->GetColumnWidth(column);
    // With 800 pixels of client width, others of 500 and a minimum of 120, the column gets 300;
    // with others of 750 it stays at 120 and the columns exceed the view.
    const int width = std::max(m_LastColumnMinimum, list->GetClientSize().x - others);
    if (list->GetColumnWidth(last) != width)
        list->SetColumnWidth(last, width);
}

void bxDeviceList::AddDeviceCommand(int id, const wxString& label)
{
    m_DeviceCommands.emplace_back(id, label);
    // Bound handlers come before the event table, whose catch-all menu
    // handler would otherwise hand the command to the selected object.
    Bind(wxEVT_MENU, &bxDeviceList::OnDeviceCommand, this, id);
}

wxMenu* bxDeviceList::CreateContextMenu()
{
    // The base class builds its entries first, so the separator and the device commands follow
    // them.
    wxMenu* menu = bxFilterList::CreateContextMenu();
    if (!m_DeviceCommands.empty())
        menu->AppendSeparator();
    for (const auto& command : m_DeviceCommands)
        menu->Append(command.first, command.second);
    return menu;
}

void bxDeviceList::OnDeviceCommand(wxCommandEvent& event)
{
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

namespace {

const char* const COLUMNS_KEY = "DeviceList/Columns";  // "label:width" separated by tabs
const char* const SORT_COLUMN_KEY = "DeviceList/SortColumn";
const char* const SORT_ASCENDING_KEY = "DeviceList/SortAscending";

}  // namespace

void bxDeviceList::SaveLayout(wxConfigBase& settings) const
{
    const wxListCtrl* list = GetListCtrl();
    wxString columns;
    for (size_t column = 0; column < GetShownLabels().size(); ++column)
        columns += wxString::Format("%s%s:%d", column ? "\t" : "", GetShownLabels()[column],
                                    list->GetColumnWidth(int(column)));
    settings.Write(COLUMNS_KEY, columns);
    const int sortColumn = GetListCtrl()->GetSortColumn();
    // Without a valid sort column the stored label stays as it was.
    if (sortColumn >= 0 && size_t(sortColumn) < GetShownLabels().size())
        settings.Write(SORT_COLUMN_KEY, GetShownLabels()[size_t(sortColumn)]);
    settings.Write(SORT_ASCENDING_KEY, GetListCtrl()->IsSortAscending());
}

void bxDeviceList::RestoreLayout(wxConfigBase& settings)
{
    wxString columns;
    if (!settings.Read(COLUMNS_KEY, &columns) || columns.empty())
        return;
    std::vector<std::pair<size_t, int>> wanted;  // available column, width
    for (const wxString& entry : wxSplit(columns, '\t', 0)) {
        long width = -1;
        // Split at the last colon, so a label may contain colons itself: "a:b:120" gives "a:b" and
        // 120.
        const int available = GetAvailableLabels().Index(entry.BeforeLast(':'));
        if (available == wxNOT_FOUND || !entry.AfterLast(':').ToLong(&width) || width < 8 || width > 4000)
            continue;
        // A column stored twice is added once, with its first width.
        if (std::none_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == size_t(available); }))
            wanted.emplace_back(size_t(available), int(width));
    }
    if (wanted.empty())
        return;  // a list without columns would hide every device
    while (GetListCtrl()->GetColumnCount() > 0)
        RemoveListColumn(0);
    for (const auto& column : wanted)
        AddListColumn(GetAvailableTitles()[column.first], column.second, GetAvailableLabels()[column.first]);
    // Another column may be last now, so the next fit measures its minimum afresh.
    m_LastColumnMinimum = -1;
    int sortColumn = 0;
    wxString sortLabel;
    if (settings.Read(SORT_COLUMN_KEY, &sortLabel) && GetShownLabels().Index(sortLabel) != wxNOT_FOUND)
        sortColumn = GetShownLabels().Index(sortLabel);
    RebuildRows();
    GetListCtrl()->SortByColumn(sortColumn, settings.ReadBool(SORT_ASCENDING_KEY, true));
}

