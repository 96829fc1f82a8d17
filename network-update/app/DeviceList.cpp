#include "app/DeviceList.h"

#include <wx/listctrl.h>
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
    event.Skip();
    FitLastColumn();
}

void bxDeviceList::FitLastColumn()
{
    wxListCtrl* list = GetListCtrl();
    const int last = list->GetColumnCount() - 1;
    if (last < 0)
        return;
    if (m_LastColumnMinimum < 0)
        m_LastColumnMinimum = list->GetColumnWidth(last);
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += list->GetColumnWidth(column);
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
