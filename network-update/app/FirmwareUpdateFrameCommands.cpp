// The main window's commands: each checks what it needs, asks the user
// through a message box or a device dialog, and hands the work to the
// update endpoint. Also the interface check, the status line and the
// interface choice.
#include "app/FirmwareUpdateFrame.h"

#include "NfuVersion.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Object/Pool.h"
#include "app/DeviceList.h"
#include "app/DeviceListFile.h"
#include "app/FirmwareChoice.h"
#include "app/IPSettingsDialog.h"
#include "app/JournalDialog.h"
#include "app/MacAndSerialDialog.h"
#include "app/ScanTargetsDialog.h"
#include "app/ScreenshotSaving.h"
#include "app/StatusText.h"
#include "app/UpdateStates.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UserInterface.h"
#include "common/support/Settings.h"
#include "common/support/UpdateJournal.h"

#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>

namespace {

constexpr long OK_BOX = wxOK | wxICON_INFORMATION;
constexpr long YES_NO_BOX = wxYES_NO | wxICON_QUESTION;

}  // namespace

int bxFirmwareUpdateFrame::ShowMessage(const wxString& message, const wxString& caption, long style,
                                       wxWindow* parent)
{
    return bxGetUserInterface().ShowMessage(message, caption, style, parent);
}

bxUpdateDevice* bxFirmwareUpdateFrame::FirstSelectedDevice() const
{
    return m_Pool ? dynamic_cast<bxUpdateDevice*>(m_Pool->GetFirstSelected()) : nullptr;
}

bool bxFirmwareUpdateFrame::RefuseWhileUpdating(const wxString& caption)
{
    if (!m_UpdateSocket->IsUpdating())
        return false;
    ShowMessage(_("A firmware update is running: the device list cannot be changed until it has finished."), caption,
                OK_BOX);
    return true;
}

bool bxFirmwareUpdateFrame::RefuseAddressConflict(const std::vector<const bxUpdateDevice*>& devices,
                                                  const wxString& caption)
{
    for (const bxUpdateDevice* device : devices) {
        if (device && device->HasAddressConflict()) {
            ShowMessage(device->DescribeAddressConflict(), caption, OK_BOX);
            return true;
        }
    }
    return false;
}

void bxFirmwareUpdateFrame::ClearDeviceList()
{
    m_Pool->Clear(true, true, true);
    m_DeviceList->RebuildRows();
}

void bxFirmwareUpdateFrame::OnScan(wxCommandEvent&)
{
    ReadHostAddressAndMask();
    if (!m_Pool->IsEmpty() && !RefuseWhileUpdating(_("Scan"))) {
        if (ShowMessage(_("Clear Device List?"), _("Confirm"), YES_NO_BOX, this) == wxYES)
            ClearDeviceList();
    }
    m_UpdateSocket->Discovery().StartScan();  // refused by the endpoint while it is busy
}

void bxFirmwareUpdateFrame::OnIdentify(wxCommandEvent&) { m_UpdateSocket->Commands().Identify(IDENTIFY_DURATION); }

void bxFirmwareUpdateFrame::OnFlash(wxCommandEvent&)
{
    if (!FirstSelectedDevice()) {
        ShowMessage(_("No Device Selected"), _("Flash Firmware"), OK_BOX);
        return;
    }
    bxObjectWithPropertiesPool selected;
    m_Pool->GetSelected(&selected);
    std::vector<const bxUpdateDevice*> devices;
    bool allReachable = true;
    for (bxObjectWithProperties* object : selected) {
        const auto* device = dynamic_cast<const bxUpdateDevice*>(object);
        devices.push_back(device);
        // Found through a scan target: behind a router, reached through it.
        if (device && !device->IsReachable() && !device->IsFoundThroughTarget())
            allReachable = false;
    }
    if (RefuseAddressConflict(devices, _("Flash Firmware")))
        return;
    // Only a warning: the device may still be reached through a router.
    if (!allReachable)
        ShowMessage(_("One or more devices probably cannot be updated. Please check the IP settings"), _("Warning"),
                    OK_BOX);
    // The file dialog offers how many devices are updated at once and the
    // firmware they should report afterwards; the choices are kept for the
    // next time, the expected firmware with the file it was given for.
    bxUpdateRun& run = m_UpdateSocket->Updates();
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    run.SetParallelTransfers(int(settings->ReadLong(bxSettings::PARALLEL_UPDATES, 1)));
    const wxString lastFile = settings->Read(bxSettings::FIRMWARE_FILE, wxString());
    if (m_FirmwareChoice->GetPath().empty() || m_FirmwareChoice->GetPath() == lastFile) {
        m_FirmwareChoice->SetPath(lastFile);
        run.SetExpectedFirmware(settings->Read(bxSettings::EXPECTED_FIRMWARE, wxString()));
    }
    m_FirmwareChoice->ChooseAndStart();
    settings->Write(bxSettings::PARALLEL_UPDATES, long(run.GetParallelTransfers()));
    if (!m_FirmwareChoice->GetPath().empty()) {
        settings->Write(bxSettings::FIRMWARE_FILE, m_FirmwareChoice->GetPath());
        settings->Write(bxSettings::EXPECTED_FIRMWARE, run.GetExpectedFirmware());
    }
    settings->Flush();
}

void bxFirmwareUpdateFrame::OnSetIP(wxCommandEvent&)
{
    const bxUpdateDevice* device = FirstSelectedDevice();
    if (!device) {
        ShowMessage(_("No Device Selected"), _("Set IP"), OK_BOX);
        return;
    }
    if (RefuseWhileUpdating(_("Set IP")))
        return;
    // Set IP names its targets by serial number and platform: a device that
    // shares both would get every address too.
    const wxString sharedIdentity = m_UpdateSocket->Commands().DescribeSharedIdentity();
    if (!sharedIdentity.empty()) {
        ShowMessage(sharedIdentity, _("Set IP"), OK_BOX);
        return;
    }
    const wxString busy = _("Set IP was not sent: the program is busy. Try again in a moment.");
    {
        bxIPSettingsDialog dialog(this, wxID_ANY, device->GetStaticAddress(), device->GetMask(),
                                  device->GetGateway(), _("Set IP"));
        dialog.OfferHostNetwork(m_HostAddress, m_HostMask);
        if (dialog.ShowModal() == wxID_OK) {
            // Devices may have answered while the dialog was open.
            const wxString sharedNow = m_UpdateSocket->Commands().DescribeSharedIdentity();
            if (!sharedNow.empty()) {
                ShowMessage(sharedNow, _("Set IP"), OK_BOX);
                return;
            }
            if (dialog.GetMode() == bxIPSettingsDialog::MODE_DYNAMIC) {
                if (!ConfirmReachAfterSetIP(0, 0))
                    return;
                if (!m_UpdateSocket->Commands().SetIPConfig(0, 0, 0))
                    ShowMessage(busy, _("Set IP"), OK_BOX);
                return;  // the devices keep their addresses until they renew them
            }
            const uint32_t address = dialog.GetAddress();
            const uint32_t mask = dialog.GetMask();
            if (address == 0 || mask == 0) {
                ShowMessage(_("Invalid Address"), _("Warning"), OK_BOX);
                return;
            }
            const std::vector<bxUpdateDevice*> selected = m_UpdateSocket->Discovery().SelectedDevices();
            const wxString refusal = m_UpdateSocket->Commands().CheckIPConfig(
                std::vector<const bxUpdateDevice*>(selected.begin(), selected.end()), address, mask,
                dialog.GetGateway());
            if (!refusal.empty()) {
                ShowMessage(refusal, _("Set IP"), OK_BOX);
                return;
            }
            if (!ConfirmReachAfterSetIP(address, mask))
                return;
            // A scan or a MAC/serial wait: nothing was sent, so the list stays.
            if (!m_UpdateSocket->Commands().SetIPConfig(address, mask, dialog.GetGateway())) {
                ShowMessage(busy, _("Set IP"), OK_BOX);
                return;
            }
        }
    }
    // The devices answer from their new addresses: list them afresh.
    if (m_UpdateSocket->IsUpdating())
        return;
    ClearDeviceList();
    m_UpdateSocket->Discovery().StartScan();
}

bool bxFirmwareUpdateFrame::ConfirmReachAfterSetIP(uint32_t address, uint32_t mask)
{
    // A device behind a router that leaves its subnet (or takes an address
    // by DHCP) cannot be asked again from here.
    const std::vector<bxUpdateDevice*> selected = m_UpdateSocket->Discovery().SelectedDevices();
    const std::vector<wxString> lost = m_UpdateSocket->Commands().DescribeLostReach(
        std::vector<const bxUpdateDevice*>(selected.begin(), selected.end()), address, mask);
    if (lost.empty())
        return true;
    wxString question;
    for (const wxString& line : lost)
        question += line + (lost.size() > 1 ? "\n" : " ");
    question += _("Send anyway?");
    return ShowMessage(question, _("Set IP"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxYES;
}

void bxFirmwareUpdateFrame::OnExit(wxCommandEvent&) { Close(false); }

void bxFirmwareUpdateFrame::OnRequestScreenshot(wxCommandEvent&)
{
    const bxUpdateDevice* device = FirstSelectedDevice();
    if (!device) {
        ShowMessage(_("No Device Selected"), _("Screenshot"), OK_BOX);
        return;
    }
    if (!RefuseAddressConflict({device}, _("Screenshot")))
        m_UpdateSocket->Commands().RequestScreenshot(device->GetAddress());
}

// Ctrl+U has no function; the shortcut only keeps its identifier taken.
void bxFirmwareUpdateFrame::OnShortcut(wxCommandEvent&) {}

void bxFirmwareUpdateFrame::OnSelectInterface(wxCommandEvent&) { m_InterfaceDialog.Show(); }

void bxFirmwareUpdateFrame::OnScanTargets(wxCommandEvent&)
{
    bxDiscovery& discovery = m_UpdateSocket->Discovery();
    bxScanTargetsDialog dialog(this, discovery.GetScanTargets(), discovery.GetSweepPace());
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    settings->Write(SCAN_TARGETS_KEY, JoinScanTargets(dialog.GetTargets().Texts()));
    settings->Flush();
    // A sweep under way goes on with the addresses it has; the next scan
    // takes the new list.
    discovery.SetScanTargets(dialog.GetTargets());
}

void bxFirmwareUpdateFrame::OnMacAndSerial(wxCommandEvent&)
{
    const bxUpdateDevice* device = FirstSelectedDevice();
    if (!device) {
        ShowMessage("No Device selected", "Message", OK_BOX);
        return;
    }
    if (RefuseAddressConflict({device}, _("Message")))
        return;
    const uint16_t platform = device->GetPlatform();
    const uint32_t address = device->GetAddress();
    bxDeviceCommands& commands = m_UpdateSocket->Commands();
    const wxString awaited = commands.DescribeAwaitedAssignment();
    if (!awaited.empty()) {
        ShowMessage(awaited, _("Message"), OK_BOX);
        return;
    }
    bxMacAndSerialDialog dialog(this, wxID_ANY, platform, commands.NextSerialFor(platform),
                                _("Set MAC Address and Serial"));
    dialog.ShowModal();
    if (dialog.GetResult() != wxID_OK)
        return;
    // The list may have been emptied while the dialog was open (a previous
    // assignment that succeeded): look the device up again.
    bxUpdateDevice* target = m_UpdateSocket->Discovery().FindDevice(address);
    if (!target) {
        ShowMessage(_("The device is no longer listed. Please scan and select it again."), _("Message"), OK_BOX);
        return;
    }
    // Another assignment may have been sent while the dialog was open.
    const wxString awaitedNow = commands.DescribeAwaitedAssignment();
    if (!awaitedNow.empty()) {
        ShowMessage(awaitedNow, _("Message"), OK_BOX);
        return;
    }
    commands.SetNextSerial(dialog.GetSerial());
    if (!commands.SetMacAndSerial(target, dialog.GetMacAddress(), dialog.GetSerial()))
        ShowMessage(_("The MAC address and serial were not sent: the device has no known IP address or a firmware "
                      "update is running."),
                    _("Message"), OK_BOX);
}

void bxFirmwareUpdateFrame::OnInterfaceCheck(wxTimerEvent&)
{
    // On GTK the endpoint's ticks and datagrams bring no idle events: without
    // this the status line would stand still during an update until the
    // mouse moved.
    UpdateStatusLine();
    m_UpdateStates->Apply();
    if (m_DeviceList)
        m_DeviceList->FitLastColumn();
    UpdateStopTool();
    UpdateProgressGauge();
    ReportJournalFailure();
    m_InterfaceCheckCounter += INTERFACE_CHECK_INTERVAL;
    if (m_InterfaceCheckCounter < INTERFACE_CHECK_PERIOD)
        return;
    m_InterfaceCheckCounter = 0;
    if (!m_UpdateSocket->RefreshInterfaces() || !m_Pool)
        return;
    // Reachability depends on the interfaces: let every row redraw.
    for (bxObjectWithProperties* device : m_Pool->GetObjects())
        device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
}

void bxFirmwareUpdateFrame::ReportJournalFailure()
{
    const std::string failure = m_Journal->TakeFailure();
    if (failure.empty())
        return;
    // Not from inside the timer's callback: the box runs a loop of its own.
    CallAfter([this, failure] {
        ShowMessage(wxString::Format(_("The updates go on, but what they do is not kept: %s."),
                                     wxString::FromUTF8(failure.c_str())),
                    _("Message"), wxOK | wxICON_WARNING);
    });
}

void bxFirmwareUpdateFrame::OnJournal(wxCommandEvent&)
{
    m_Journal->Flush();  // what the last run wrote is in it
    bxJournalDialog dialog(this, m_Journal->GetPath());
    dialog.ShowModal();
}

void bxFirmwareUpdateFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    UpdateStatusLine();
}

void bxFirmwareUpdateFrame::UpdateStatusLine()
{
    // A message box of the endpoint's construction runs the event loop
    // before the window is complete.
    if (!m_UpdateSocket || !m_DeviceList)
        return;
    SetStatusField(0, bxStatusText(*m_UpdateSocket));
    const int count = m_Pool ? static_cast<int>(m_Pool->GetCount()) : 0;
    SetStatusField(1, wxString::Format(_("Devices Found: %d"), count));
}

// Redrawing the status line costs the transfer its pace: only on change.
void bxFirmwareUpdateFrame::SetStatusField(int field, const wxString& text)
{
    if (m_StatusTexts[field] == text)
        return;
    m_StatusTexts[field] = text;
    if (field == 1)
        FitCountField(text);
    SetStatusText(text, field);
}

// The count field keeps its width unless the number would be cut off, as
// "Devices Found: 1234" is in a wide font; then it grows and stays wider.
void bxFirmwareUpdateFrame::FitCountField(const wxString& text)
{
    wxStatusBar* statusLine = GetStatusBar();
    if (!statusLine)
        return;
    const int needed = statusLine->GetTextExtent(text).GetWidth() + COUNT_FIELD_MARGIN;
    if (needed <= statusLine->GetStatusWidth(1))
        return;
    const int widths[2] = {-1, needed};
    SetStatusWidths(2, widths);
}

void bxFirmwareUpdateFrame::OnInterfaceChosen(wxCommandEvent&)
{
    // A new socket under the device being flashed would lose its replies.
    if (m_UpdateSocket->IsUpdating()) {
        ShowMessage(_("A firmware update is running: the interface can be changed when it has finished."),
                    _("Select Interface"), OK_BOX);
        return;
    }
    m_UpdateSocket->Rebind(m_InterfaceDialog.GetSelectedAddress(), m_InterfaceDialog.GetSelectedBroadcast());
    m_UpdateSocket->Discovery().StartScan();
}

void bxFirmwareUpdateFrame::OnScreenshot(const bxScreenshot& screenshot)
{
    const bxUpdateDevice* device = m_UpdateSocket->Discovery().FindDevice(screenshot.source);
    bxOfferScreenshot(m_UpdateSocket->GetPrompts(), this, screenshot, device ? device->GetName() : wxString());
}

// Called during the endpoint's tick: the box goes through its prompt queue.
void bxFirmwareUpdateFrame::OnSweepEnded(const std::vector<wxString>& unsentTargets)
{
    if (unsentTargets.empty())
        return;
    wxString names;
    for (const wxString& target : unsentTargets)
        names += "\n    " + target;
    m_UpdateSocket->GetPrompts().Tell(
        wxString::Format(_("These scan targets were not searched: this computer has no route to them.%s"), names),
        _("Scan Targets"), wxOK | wxICON_WARNING);
}

void bxFirmwareUpdateFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && m_UpdateSocket && m_UpdateSocket->IsUpdating() &&
        ShowMessage(_("A firmware update is running. Quitting now can leave the device without working firmware. "
                      "Quit anyway?"),
                    _("Exit"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES) {
        event.Veto();
        return;
    }
    SaveLayout();
    event.Skip();  // the default handling destroys the window
}

void bxFirmwareUpdateFrame::OnRunStarted() { m_UpdateStates->BeginRun(); }

void bxFirmwareUpdateFrame::OnPhase(uint32_t address, bxEndpointState state)
{
    m_UpdateStates->OnPhase(address, state);
}

void bxFirmwareUpdateFrame::OnProgress(uint32_t address, uint32_t written, uint32_t size)
{
    m_UpdateStates->OnProgress(address, written, size);
}

void bxFirmwareUpdateFrame::OnDeviceEnded(const bxUpdateRecord& record) { m_UpdateStates->OnDeviceEnded(record); }

void bxFirmwareUpdateFrame::OnRunEnded(const std::vector<bxUpdateRecord>& results)
{
    m_UpdateStates->OnRunEnded(results);
}

void bxFirmwareUpdateFrame::OnSelectForRetry(wxCommandEvent& event)
{
    // By MAC address: a rescan may have listed the devices anew, some at
    // other addresses.
    const wxArrayString wanted = wxSplit(event.GetString().Trim(), '\n');
    for (bxObjectWithProperties* object : m_Pool->GetObjects()) {
        auto* device = static_cast<bxUpdateDevice*>(object);
        const bool retry = std::any_of(wanted.begin(), wanted.end(), [device](const wxString& name) {
            return name.CmpNoCase(device->GetMacText()) == 0 || name == device->GetAddressText();
        });
        if (device->IsSelected() != retry)
            device->SetSelected(retry, true);
    }
}

void bxFirmwareUpdateFrame::OnAbout(wxCommandEvent&)
{
    ShowMessage(wxString::Format("Network Firmware Update %s\n\n", NFU_VERSION) +
                    _("Finds the devices on the lighting network, updates their firmware and sets their addresses."),
                _("About"), wxOK | wxICON_INFORMATION);
}

void bxFirmwareUpdateFrame::OnSaveList(wxCommandEvent&)
{
    const wxString path = bxGetUserInterface().ChooseFileToSave(
        this, _("Save the device list"), wxString(), "devices.csv",
        _("CSV files (*.csv)|*.csv|JSON files (*.json)|*.json"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "list_save");
    if (path.empty())
        return;
    // As the list shows them: filtered and sorted.
    std::vector<const bxUpdateDevice*> devices;
    const bxBaseListPropertyGrid* list = m_DeviceList->GetListCtrl();
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (auto* device = dynamic_cast<const bxUpdateDevice*>(list->GetRowObject(row)))
            devices.push_back(device);
    std::string error;
    if (!bxDeviceListFile::Save(devices, path, error))
        ShowMessage(wxString::Format(_("The list could not be saved to %s: %s"), path, wxString::FromUTF8(error.c_str())),
                    _("Save List"), wxOK | wxICON_ERROR);
}

// Stop: no further device starts, the devices not yet erased are left as
// they are, the others finish. Stop Now, after a question that names them,
// ends those too, each without firmware.
void bxFirmwareUpdateFrame::OnStop(wxCommandEvent&)
{
    bxUpdateRun& run = m_UpdateSocket->Updates();
    if (!run.IsActive())
        return;
    if (!run.IsStopping()) {
        run.Stop();
        UpdateStopTool();
        return;
    }
    const std::vector<wxString> devices = run.DevicesInProgress();
    wxString names;
    for (const wxString& device : devices)
        names += "\n" + device;
    const int answer = ShowMessage(
        wxString::Format(_("Stop the update of these devices now? Each is left without firmware until it is updated "
                           "again:%s"),
                         names),
        _("Stop Now"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    // The run may have ended while the question was open.
    if (answer == wxYES && run.IsActive())
        run.Abort();
    UpdateStopTool();
}

void bxFirmwareUpdateFrame::UpdateStopTool()
{
    wxToolBar* toolBar = GetToolBar();
    if (!toolBar || !m_UpdateSocket)
        return;
    const bxUpdateRun& run = m_UpdateSocket->Updates();
    const int state = !run.IsActive() ? 0 : run.IsStopping() ? 2 : 1;
    if (state == m_StopToolState)
        return;
    m_StopToolState = state;
    // The label stays: changing it takes a Realize of the whole toolbar.
    toolBar->EnableTool(ID_STOP, state != 0);
    if (wxMenuBar* menus = GetMenuBar())
        menus->Enable(ID_STOP, state != 0);
    const wxString help = state == 2 ? _("Stop Now: end the updates under way") : _("Start no further device");
    toolBar->SetToolShortHelp(ID_STOP, help + " (" + ShortcutText(ID_STOP) + ")");
}

void bxFirmwareUpdateFrame::UpdateProgressGauge()
{
    if (!m_UpdateSocket || !GetStatusBar())
        return;
    const bxUpdateRun& run = m_UpdateSocket->Updates();
    if (!run.IsActive()) {
        if (m_ProgressGauge && m_ProgressGauge->IsShown())
            m_ProgressGauge->Hide();
        return;
    }
    if (!m_ProgressGauge) {  // made with the first run
        m_ProgressGauge = new wxGauge(GetStatusBar(), wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                                      wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "run_progress");
        m_ProgressGauge->Hide();
    }
    const int percent = std::min(std::max(run.GetProgress().percent, 0), 100);
    if (m_ProgressGauge->GetValue() != percent)
        m_ProgressGauge->SetValue(percent);
    if (!m_ProgressGauge->IsShown()) {
        PlaceProgressGauge();
        m_ProgressGauge->Show();
    }
}
