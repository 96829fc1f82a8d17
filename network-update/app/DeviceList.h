// The main window's device list: a filter list over the application pool
// whose context menu also offers the commands that act on the selected
// device. Their menu commands go on to the parent window, which carries
// them out as it does for its shortcuts.
#pragma once

#include "Lists/FilterList.h"

#include <wx/confbase.h>

#include <utility>
#include <vector>

class bxDeviceList : public bxFilterList {
public:
    bxDeviceList(wxWindow* parent, wxWindowID id, bxPool* pool, bxPropertyGrid* grid, const wxString& name);

    // Appends an entry to the context menu, below the list's own; choosing
    // it sends a menu command with `id` to the parent window.
    void AddDeviceCommand(int id, const wxString& label);

    wxMenu* CreateContextMenu() override;

    // The last column takes the width the others leave (never less than
    // its title needs), so that long update results show whole.
    void FitLastColumn();

    // The shown columns in their order with their widths, and the sort,
    // kept under "DeviceList" between runs of the program. Restoring skips
    // what the program no longer has.
    void SaveLayout(wxConfigBase& settings) const;
    void RestoreLayout(wxConfigBase& settings);

private:
    void OnDeviceCommand(wxCommandEvent& event);
    void OnListSize(wxSizeEvent& event);

    std::vector<std::pair<int, wxString>> m_DeviceCommands;
    int m_LastColumnMinimum = -1;  // the last column's first width
};
