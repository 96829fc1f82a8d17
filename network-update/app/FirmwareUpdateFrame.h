// The main window: toolbar, two-field status line and the docked device
// list over the device pool. It owns the pool, the update endpoint, the
// update journal and the interface selection dialog, carries out the user's
// commands, and follows the endpoint (the display pictures devices send).
#pragma once

#include "Network/NICSelectionDialog.h"
#include "common/endpoint/UpdateSocket.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxGauge;
class bxDeviceList;
class bxFirmwareChoice;
class bxPool;
class bxUpdateJournal;
class bxUpdateDevice;
class bxUpdateStates;

class bxFirmwareUpdateFrame : public wxFrame, private bxEndpointListener {
public:
    // Command identifiers: toolbar tools post menu commands with these ids.
    enum {
        ID_LIST = 6000,          // the device list's list control
        ID_TIMER = 6001,         // the interface check timer
        ID_UPDATE_SOCKET = 6002, // kept free: no event uses it
        ID_SCAN = 6003,
        ID_IDENTIFY = 6004,
        ID_FLASH = 6005,
        ID_SET_IP = 6006,
        ID_EXIT = 6007,
        ID_SCREENSHOT = 6008,    // Ctrl+D and the device list's context menu
        ID_SHORTCUT = 6009,      // Ctrl+U
        ID_SELECT_INTERFACE = 6010,
        ID_MAC_SERIAL = 6011,    // Ctrl+M and the device list's context menu
        ID_JOURNAL = 6012,       // the device list's context menu
        ID_STOP = 6013,          // "Stop", then "Stop Now", while an update runs
        ID_SAVE_LIST = 6014,     // the device list's context menu
        ID_SCAN_TARGETS = 6015,  // the device list's context menu too
    };

    // "Ctrl+I", "F5"...: the command's shortcut as menus show it; empty
    // for a command without one.
    static wxString ShortcutText(int command);

    static constexpr int INTERFACE_CHECK_INTERVAL = 100;  // milliseconds between timer events
    static constexpr int INTERFACE_CHECK_PERIOD = 1000;   // milliseconds between interface checks
    static constexpr uint16_t IDENTIFY_DURATION = 5000;
    static constexpr int COUNT_FIELD_WIDTH = 140;   // pixels; the status line's right field
    static constexpr int COUNT_FIELD_MARGIN = 28;   // pixels the field needs beside its text (borders, size grip)
    static constexpr int PROGRESS_GAUGE_WIDTH = 200;  // pixels, at most a third of the status text's field

    // Settings: the scan targets as the user wrote them, joined with ";"
    // (which no target holds), and the pace of their sweep in datagrams a
    // second (no control sets it).
    static constexpr const char* SCAN_TARGETS_KEY = "ScanTargets";
    static constexpr const char* SWEEP_PACE_KEY = "SweepPace";
    static wxString JoinScanTargets(const std::vector<wxString>& texts);
    static std::vector<wxString> SplitScanTargets(const wxString& stored);

    // Makes the endpoint the window owns; tests give one that records what
    // it sends. The default makes a plain bxUpdateSocket.
    using UpdateSocketFactory = std::function<std::unique_ptr<bxUpdateSocket>()>;
    static void SetUpdateSocketFactory(UpdateSocketFactory factory);

    // The frame takes the window name "frame"; its title gets the version (" 1.5").
    bxFirmwareUpdateFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                          const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                          long style = wxDEFAULT_FRAME_STYLE);
    ~bxFirmwareUpdateFrame() override;

    bxUpdateSocket& GetUpdateSocket() { return *m_UpdateSocket; }
    bxDeviceList* GetDeviceList() const { return m_DeviceList; }
    bxNICSelectionDialog& GetInterfaceDialog() { return m_InterfaceDialog; }
    bxUpdateJournal& GetJournal() { return *m_Journal; }
    bxPool& GetPool() { return *m_Pool; }
    // The first adapter's address and mask (host order), which Set IP offers.
    uint32_t GetHostAddress() const { return m_HostAddress; }
    uint32_t GetHostMask() const { return m_HostMask; }

private:
    void SetUpStatusLine();
    void SetUpDockManager();
    // The window's size, place and list layout from the last run (on a
    // screen that still exists), and back at its close.
    void RestoreLayout();
    void SaveLayout() const;
    void SetUpDevicePane();
    void SetUpToolBar();
    void SetUpMenuBar();
    void WidenForTheToolBar();
    void InstallShortcuts();
    // The first adapter's first IPv4 address and its mask (host order), which
    // Set IP offers; both 0 without adapter.
    void ReadHostAddressAndMask();
    // The stored scan targets and sweep pace, handed to the endpoint before
    // the first scan. Entries that no longer read are dropped from the
    // settings, and the user is told once which and why.
    void RestoreScanTargets();
    void DestroyDevicePane();
    void KeepInterfaceDialogInFront();

    // --- Commands (FirmwareUpdateFrameCommands.cpp) ---
    void OnScan(wxCommandEvent& event);
    void OnIdentify(wxCommandEvent& event);
    void OnFlash(wxCommandEvent& event);
    void OnSetIP(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnRequestScreenshot(wxCommandEvent& event);
    void OnShortcut(wxCommandEvent& event);
    void OnSelectInterface(wxCommandEvent& event);
    // The scan targets dialog; at OK the list is stored and every later
    // scan sweeps it.
    void OnScanTargets(wxCommandEvent& event);
    void OnMacAndSerial(wxCommandEvent& event);
    void OnJournal(wxCommandEvent& event);
    void OnStop(wxCommandEvent& event);
    // The results dialog's "Select for Retry": exactly the devices it names.
    void OnSelectForRetry(wxCommandEvent& event);
    // The devices the list shows, as CSV or JSON.
    void OnSaveList(wxCommandEvent& event);
    // The program's name and version.
    void OnAbout(wxCommandEvent& event);
    void OnInterfaceCheck(wxTimerEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnInterfaceChosen(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // --- Following the endpoint ---
    // Offers to save the picture (through the endpoint's prompt queue: it
    // comes while the endpoint handles a datagram).
    void OnScreenshot(const bxScreenshot& screenshot) override;
    void OnSweepEnded(const std::vector<wxString>& unsentTargets) override;
    // The "Update" column follows the run.
    void OnRunStarted() override;
    void OnPhase(uint32_t address, bxEndpointState state) override;
    void OnProgress(uint32_t address, uint32_t written, uint32_t size) override;
    void OnDeviceEnded(const bxUpdateRecord& record) override;
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override;

    // A modal message box through the installed user interface.
    int ShowMessage(const wxString& message, const wxString& caption, long style, wxWindow* parent = nullptr);
    // Asks before Set IP takes a device found behind a router out of reach;
    // true when there is none or the user says send.
    bool ConfirmReachAfterSetIP(uint32_t address, uint32_t mask);
    // The first selected device of the pool, or null.
    bxUpdateDevice* FirstSelectedDevice() const;
    // True, having told the user why, while a firmware update runs: the
    // device list must stay as it is until the update has finished.
    bool RefuseWhileUpdating(const wxString& caption);
    // True, having told the user why, when one of the devices answers from
    // an address that a second device answers from too.
    bool RefuseAddressConflict(const std::vector<const bxUpdateDevice*>& devices, const wxString& caption);
    // Empties the pool (deleting the devices) and the list's rows.
    void ClearDeviceList();
    // Field 0: the endpoint's status; field 1: the number of devices.
    void UpdateStatusLine();
    // Tells the user once when the update journal cannot be written.
    void ReportJournalFailure();
    void SetStatusField(int field, const wxString& text);
    // The Stop tool: enabled while an update runs; Stop Now (its tooltip
    // says so) once stopping.
    void UpdateStopTool();
    // The gauge at the right end of the status line's first field: shown
    // while an update runs, at the share of the run's blocks acknowledged.
    void UpdateProgressGauge();
    void PlaceProgressGauge();
    void FitCountField(const wxString& text);

    // Members in construction order; destroyed in reverse.
    wxTimer m_InterfaceCheckTimer;
    wxAuiManager m_DockManager;
    bxDeviceList* m_DeviceList = nullptr;  // child window, destroyed by the destructor
    std::unique_ptr<bxPool> m_Pool;  // the devices; emptied when the device list goes
    std::unique_ptr<bxUpdateStates> m_UpdateStates;  // the "Update" column's texts on their way to the rows
    std::unique_ptr<bxUpdateJournal> m_Journal;  // before the endpoint, which writes to it
    std::unique_ptr<bxUpdateSocket> m_UpdateSocket;
    bxNICSelectionDialog m_InterfaceDialog;
    std::unique_ptr<bxFirmwareChoice> m_FirmwareChoice;
    uint32_t m_HostAddress = 0;  // host order
    uint32_t m_HostMask = 0;
    int32_t m_InterfaceCheckCounter = 0;  // milliseconds since the last interface check
    wxString m_StatusTexts[2];            // what the status line shows, to redraw only on change
    int m_StopToolState = 0;              // what the Stop tool does: 0 off, 1 Stop, 2 Stop Now
    wxGauge* m_ProgressGauge = nullptr;   // child of the status bar

    wxDECLARE_EVENT_TABLE();
};
