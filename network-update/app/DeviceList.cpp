#include "app/DeviceList.h"

#include <wx/menu.h>

bxDeviceList::bxDeviceList(wxWindow* parent, wxWindowID id, bxPool* pool, bxPropertyGrid* grid,
                           const wxString& name)
    : bxFilterList(parent, id, pool, grid, name)
{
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
