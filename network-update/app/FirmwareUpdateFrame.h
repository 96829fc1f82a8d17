// The main window: toolbar, two-field status line and dock layout; it owns
// the update endpoint.
#pragma once

#include "common/UpdateSocket.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>

class bxFirmwareUpdateFrame : public wxFrame {
public:
    // Command identifiers: toolbar tools post menu commands with these ids.
    enum {
        ID_LIST = 6000,          // the device list's list control
        ID_TIMER = 6001,         // the interface check timer
        ID_UPDATE_SOCKET = 6002, // given to the endpoint, used for no event
        ID_SCAN = 6003,
        ID_IDENTIFY = 6004,
        ID_FLASH = 6005,
        ID_SET_IP = 6006,
        ID_EXIT = 6007,
        ID_SCREENSHOT = 6008,
        ID_SHORTCUT = 6009,      // Ctrl+U
        ID_SELECT_INTERFACE = 6010,
        ID_MAC_SERIAL = 6011,
    };

    // The frame takes the window name "frame"; its title gets " 1.5".
    bxFirmwareUpdateFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxDEFAULT_FRAME_STYLE);
    ~bxFirmwareUpdateFrame() override;

    bxUpdateSocket& GetUpdateSocket() { return m_UpdateSocket; }

private:
    void SetUpStatusLine();
    void SetUpDockManager();
    void SetUpToolBar();
    void InstallShortcut();
    // The first adapter's first IPv4 address and its mask (host order) into
    // the application-wide host address and mask; both 0 without adapter.
    void ReadHostAddressAndMask();

    void OnExit(wxCommandEvent& event);
    void OnShortcut(wxCommandEvent& event);

    // Members in construction order; destroyed in reverse.
    wxTimer m_InterfaceCheckTimer;
    wxAuiManager m_DockManager;
    // The device list pointer comes here with the device pane.
    bxUpdateSocket m_UpdateSocket;
    // The interface selection dialog comes here with the device pane.
    int32_t m_InterfaceCheckCounter = 0;  // milliseconds since the last interface check

    wxDECLARE_EVENT_TABLE();
};
