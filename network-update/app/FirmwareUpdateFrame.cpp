#include "app/FirmwareUpdateFrame.h"

#include "NfuVersion.h"

#include "Network/AdapterRecord.h"
#include "Network/AdapterSource.h"
#include "Object/Pool.h"
#include "app/DeviceList.h"
#include "app/FirmwareChoice.h"
#include "app/RunResultsDialog.h"
#include "app/UpdateStates.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/support/Settings.h"
#include "common/support/UpdateJournal.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/aui/dockart.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/tokenzr.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "app/images/exit.xpm"
#include "app/images/exit_2x.xpm"
#include "app/images/identify.xpm"
#include "app/images/identify_2x.xpm"
#include "app/images/scan.xpm"
#include "app/images/scan_2x.xpm"
#include "app/images/scan_targets.xpm"
#include "app/images/scan_targets_2x.xpm"
#include "app/images/select_interface.xpm"
#include "app/images/select_interface_2x.xpm"
#include "app/images/set_ip.xpm"
#include "app/images/set_ip_2x.xpm"
#include "app/images/stop.xpm"
#include "app/images/stop_2x.xpm"
#include "app/images/update.xpm"
#include "app/images/update_2x.xpm"
#include "app/images/window_icon.xpm"
#include "app/images/window_icon_2x.xpm"

namespace {

constexpr int TOOL_IMAGE_SIZE = 32;
const wxSize DEVICE_PANE_MIN_SIZE(300, 50);

// A picture at 100 % and at 200 %: the toolkit takes the one the screen's
// scale asks for instead of blurring the small one.
wxBitmapBundle Picture(const char* const* normal, const char* const* twice)
{
    return wxBitmapBundle::FromBitmaps(wxBitmap(normal), wxBitmap(twice));
}

const wxColour CAPTION_RED(178, 25, 42);

bxFirmwareUpdateFrame::UpdateSocketFactory& Factory()
{
    static bxFirmwareUpdateFrame::UpdateSocketFactory factory;
    return factory;
}

std::unique_ptr<bxUpdateSocket> CreateUpdateSocket()
{
    if (Factory())
        return Factory()();
    return std::make_unique<bxUpdateSocket>();
}

}  // namespace

void bxFirmwareUpdateFrame::SetUpdateSocketFactory(UpdateSocketFactory factory) { Factory() = std::move(factory); }

wxBEGIN_EVENT_TABLE(bxFirmwareUpdateFrame, wxFrame)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SCAN, bxFirmwareUpdateFrame::OnScan)
    EVT_MENU(bxFirmwareUpdateFrame::ID_IDENTIFY, bxFirmwareUpdateFrame::OnIdentify)
    EVT_MENU(bxFirmwareUpdateFrame::ID_FLASH, bxFirmwareUpdateFrame::OnFlash)
    EVT_MENU(bxFirmwareUpdateFrame::ID_STOP, bxFirmwareUpdateFrame::OnStop)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SET_IP, bxFirmwareUpdateFrame::OnSetIP)
    EVT_MENU(bxFirmwareUpdateFrame::ID_EXIT, bxFirmwareUpdateFrame::OnExit)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SCREENSHOT, bxFirmwareUpdateFrame::OnRequestScreenshot)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SHORTCUT, bxFirmwareUpdateFrame::OnShortcut)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SELECT_INTERFACE, bxFirmwareUpdateFrame::OnSelectInterface)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SCAN_TARGETS, bxFirmwareUpdateFrame::OnScanTargets)
    EVT_MENU(bxFirmwareUpdateFrame::ID_MAC_SERIAL, bxFirmwareUpdateFrame::OnMacAndSerial)
    EVT_MENU(bxFirmwareUpdateFrame::ID_JOURNAL, bxFirmwareUpdateFrame::OnJournal)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SAVE_LIST, bxFirmwareUpdateFrame::OnSaveList)
    EVT_MENU(wxID_ABOUT, bxFirmwareUpdateFrame::OnAbout)
    EVT_COMMAND(wxID_ANY, bxEVT_SELECT_FOR_RETRY, bxFirmwareUpdateFrame::OnSelectForRetry)
    EVT_TIMER(bxFirmwareUpdateFrame::ID_TIMER, bxFirmwareUpdateFrame::OnInterfaceCheck)
    EVT_IDLE(bxFirmwareUpdateFrame::OnIdle)
    EVT_CLOSE(bxFirmwareUpdateFrame::OnClose)
    EVT_COMMAND(wxID_ANY, bxEVT_INTERFACE_SELECTED, bxFirmwareUpdateFrame::OnInterfaceChosen)
wxEND_EVENT_TABLE()

bxFirmwareUpdateFrame::bxFirmwareUpdateFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& position, const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, "frame"),
      m_InterfaceCheckTimer(this, ID_TIMER),
      m_DockManager(nullptr, wxAUI_MGR_DEFAULT),
      m_Pool(std::make_unique<bxPool>(INT_MAX)),
      m_UpdateStates(std::make_unique<bxUpdateStates>(*m_Pool)),
      m_Journal(std::make_unique<bxUpdateJournal>(bxUpdateJournal::DefaultPath(), "NetworkFirmwareUpdate " NFU_VERSION)),
      m_UpdateSocket(CreateUpdateSocket()),
      m_InterfaceDialog(this, _("Select Network Interface")),
      m_FirmwareChoice(std::make_unique<bxFirmwareChoice>(*m_UpdateSocket, this))
{
    m_InterfaceCheckCounter = 0;
    if (wxTheApp)
        wxTheApp->SetVendorName("Quintor, Powered by Torvane lighting");
    SetUpStatusLine();
    SetSize(wxSize(1000, 700));
    m_UpdateSocket->SetPool(m_Pool.get());
    m_UpdateSocket->SetListener(this);
    m_UpdateSocket->Updates().SetJournal(m_Journal.get());
    RestoreScanTargets();
    SetTitle(GetTitle() + " " + NFU_VERSION);
    wxIconBundle icons;
    icons.AddIcon(wxIcon(window_icon_xpm));
    icons.AddIcon(wxIcon(window_icon_2x_xpm));
    SetIcons(icons);
    SetUpDockManager();
    // With several interfaces the user chooses first; the first scan
    // follows the choice.
    const bool askForInterface = m_InterfaceDialog.GetInterfaceCount() > 1;
    if (askForInterface)
        m_InterfaceDialog.Show();
    SetUpDevicePane();
    m_InterfaceCheckTimer.Start(INTERFACE_CHECK_INTERVAL, wxTIMER_CONTINUOUS);
    SetUpToolBar();
    SetUpMenuBar();
    InstallShortcuts();
    WidenForTheToolBar();
    RestoreLayout();
    ReadHostAddressAndMask();
    if (!askForInterface)
        m_UpdateSocket->Discovery().StartScan();
    else
        KeepInterfaceDialogInFront();
}

namespace {

const char* const WINDOW_KEY = "Window/Geometry";  // "x y width height maximized"

}  // namespace

void bxFirmwareUpdateFrame::RestoreLayout()
{
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    m_DeviceList->RestoreLayout(*settings);
    wxString geometry;
    if (!settings->Read(WINDOW_KEY, &geometry))
        return;
    long x = 0, y = 0, width = 0, height = 0, maximized = 0;
    wxStringTokenizer fields(geometry, " ");
    if (!fields.GetNextToken().ToLong(&x) || !fields.GetNextToken().ToLong(&y) ||
        !fields.GetNextToken().ToLong(&width) || !fields.GetNextToken().ToLong(&height) ||
        !fields.GetNextToken().ToLong(&maximized))
        return;
    const wxRect rect{int(x), int(y), int(width), int(height)};
    // A screen taken away since: the window stays where the system puts it.
    const int display = wxDisplay::GetFromPoint(rect.GetTopLeft() + wxSize(40, 20));
    if (display == wxNOT_FOUND || width < 200 || height < 150)
        return;
    const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    SetSize(rect.Intersect(area));
    if (maximized)
        Maximize();
}

void bxFirmwareUpdateFrame::SaveLayout() const
{
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    m_DeviceList->SaveLayout(*settings);
    // Maximized or iconized, the window keeps its last normal size and place.
    wxRect rect = GetRect();
    if (IsMaximized() || IsIconized()) {
        long x = 0, y = 0, width = 0, height = 0;
        wxStringTokenizer fields(settings->Read(WINDOW_KEY, wxString()), " ");
        if (fields.GetNextToken().ToLong(&x) && fields.GetNextToken().ToLong(&y) &&
            fields.GetNextToken().ToLong(&width) && fields.GetNextToken().ToLong(&height))
            rect = wxRect(int(x), int(y), int(width), int(height));
    }
    settings->Write(WINDOW_KEY, wxString::Format("%d %d %d %d %d", rect.x, rect.y, rect.width, rect.height,
                                                 IsMaximized() ? 1 : 0));
    settings->Flush();
}

wxString bxFirmwareUpdateFrame::JoinScanTargets(const std::vector<wxString>& texts)
{
    wxString joined;
    for (const wxString& text : texts)
        joined += (joined.empty() ? "" : ";") + text;
    return joined;
}

std::vector<wxString> bxFirmwareUpdateFrame::SplitScanTargets(const wxString& stored)
{
    std::vector<wxString> texts;
    for (wxString text : wxSplit(stored, ';', '\0'))
        if (!text.Trim(true).Trim(false).empty())
            texts.push_back(text);
    return texts;
}

void bxFirmwareUpdateFrame::RestoreScanTargets()
{
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    bxDiscovery& discovery = m_UpdateSocket->Discovery();
    // A number, or a text that reads as one (the registry keeps either).
    long pace = 0;
    if (!settings->Read(SWEEP_PACE_KEY, &pace)) {
        wxString text;
        if (!settings->Read(SWEEP_PACE_KEY, &text) || !text.Trim(true).Trim(false).ToLong(&pace))
            pace = 0;
    }
    discovery.SetSweepPace(pace > 0 && pace <= INT_MAX ? int(pace) : bxScanTargets::DEFAULT_PACE);

    bxScanTargets targets;
    wxString reasons;
    for (const wxString& text : SplitScanTargets(settings->Read(SCAN_TARGETS_KEY, wxString()))) {
        bxScanTarget target;
        wxString error;
        if (!bxScanTargets::Parse(text, target, error))
            reasons += "\n" + error;
        else if (!targets.Add(text, error))  // past the limit: the parser's reason would not name it
            reasons += "\n" + wxString::Format(_("%s would make the list hold more than %llu addresses."), target.text,
                                               (unsigned long long)bxScanTargets::MAX_ADDRESSES);
    }
    discovery.SetScanTargets(targets);
    if (reasons.empty())
        return;
    // Kept without them, so that the next start does not say it again.
    settings->Write(SCAN_TARGETS_KEY, JoinScanTargets(targets.Texts()));
    settings->Flush();
    // Over the window once it is up, not from inside its construction.
    CallAfter([this, reasons] {
        ShowMessage(_("These stored scan targets are no longer valid and were left out:") + "\n" + reasons,
                    _("Scan Targets"), wxOK | wxICON_WARNING);
    });
}

// The dialog was shown before this window had its place and was shown
// itself: once the window is up, the question goes over its middle again.
void bxFirmwareUpdateFrame::KeepInterfaceDialogInFront()
{
    CallAfter([this] {
        if (!m_InterfaceDialog.IsShown())
            return;
        m_InterfaceDialog.CentreOnParent(wxBOTH);
        m_InterfaceDialog.Raise();
    });
}

bxFirmwareUpdateFrame::~bxFirmwareUpdateFrame()
{
    DestroyDevicePane();
    m_DockManager.UnInit();
    m_UpdateSocket->Updates().SetJournal(nullptr);
    m_UpdateSocket->SetListener(nullptr);
    m_UpdateSocket->SetPool(nullptr);
}

// The device list, docked in the centre under its name, with the columns
// of a device record.
void bxFirmwareUpdateFrame::SetUpDevicePane()
{
    // The program shows no property grid.
    m_DeviceList = new bxDeviceList(this, wxID_ANY, m_Pool.get(), nullptr, _("Devices"));
    m_DeviceList->AddDeviceCommand(ID_SCREENSHOT, _("Screenshot...") + "\tCtrl+D");
    m_DeviceList->AddDeviceCommand(ID_MAC_SERIAL, _("Set MAC Address and Serial...") + "\tCtrl+M");
    m_DeviceList->AddDeviceCommand(ID_JOURNAL, _("Update Journal..."));
    m_DeviceList->AddDeviceCommand(ID_SAVE_LIST, _("Save List..."));
    m_DeviceList->AddDeviceCommand(ID_SCAN_TARGETS, _("Scan Targets..."));
    const wxString name = m_DeviceList->GetName();
    wxAuiPaneInfo pane;
    pane.DefaultPane()
        .Name(name)
        .Caption(name)
        .CloseButton(false)
        .PinButton(false)
        .Centre()
        .MinSize(DEVICE_PANE_MIN_SIZE);
    m_DeviceList->RebuildRows();
    m_DeviceList->GetListCtrl()->SortByColumn(0, true);
    m_DockManager.AddPane(m_DeviceList, pane);
    m_DockManager.Update();
    Centre(wxBOTH);
    bxUpdateDevice prototype(nullptr);
    m_DeviceList->SetColumnsFromObject(&prototype);
}

// The list goes first; then every device and the pool, without telling
// anyone: nobody is left to listen.
void bxFirmwareUpdateFrame::DestroyDevicePane()
{
    if (m_DeviceList) {
        m_DockManager.DetachPane(m_DeviceList);
        m_DeviceList->Destroy();
        m_DeviceList = nullptr;
    }
    if (!m_Pool)
        return;
    m_UpdateSocket->ForgetDevices();
    for (bxObjectWithProperties* device : m_Pool->GetObjects())
        device->RemoveAllEventHandlers();
    m_Pool->RemoveAllEventHandlers();
    m_Pool->Clear(true, true, true);
}

void bxFirmwareUpdateFrame::SetUpStatusLine()
{
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    const int widths[2] = {-1, COUNT_FIELD_WIDTH};
    SetStatusWidths(2, widths);
    GetStatusBar()->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        PlaceProgressGauge();
    });
}

void bxFirmwareUpdateFrame::PlaceProgressGauge()
{
    wxRect field;
    if (!m_ProgressGauge || !GetStatusBar()->GetFieldRect(0, field))
        return;
    const int width = std::min(PROGRESS_GAUGE_WIDTH, field.width / 3);
    m_ProgressGauge->SetSize(field.GetRight() - width, field.y + 2, width, std::max(field.height - 4, 4));
}

void bxFirmwareUpdateFrame::SetUpDockManager()
{
    m_DockManager.SetManagedWindow(this);
    m_DockManager.SetFlags(m_DockManager.GetFlags() | wxAUI_MGR_ALLOW_ACTIVE_PANE | wxAUI_MGR_TRANSPARENT_DRAG);
    wxAuiDockArt* art = m_DockManager.GetArtProvider();
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, wxColour(150, 150, 150));
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, CAPTION_RED);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, CAPTION_RED);
    art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, *wxWHITE);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, CAPTION_RED);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, CAPTION_RED);
    art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, *wxWHITE);
    art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, wxColour(30, 30, 30));
}

namespace {

// Every command's shortcut, in one place: the accelerator table, the menu
// labels and the toolbar tooltips are made from it. Ctrl+U has no function
// of its own; it only keeps its identifier taken.
struct Shortcut {
    int command;
    int flags;
    int key;
};
const Shortcut SHORTCUTS[] = {
    {bxFirmwareUpdateFrame::ID_SHORTCUT, wxACCEL_CTRL, 'U'},
    {bxFirmwareUpdateFrame::ID_SCREENSHOT, wxACCEL_CTRL, 'D'},
    {bxFirmwareUpdateFrame::ID_MAC_SERIAL, wxACCEL_CTRL, 'M'},
    {bxFirmwareUpdateFrame::ID_SCAN, wxACCEL_NORMAL, WXK_F5},
    {bxFirmwareUpdateFrame::ID_IDENTIFY, wxACCEL_CTRL, 'I'},
    {bxFirmwareUpdateFrame::ID_FLASH, wxACCEL_CTRL | wxACCEL_SHIFT, 'U'},
    {bxFirmwareUpdateFrame::ID_STOP, wxACCEL_CTRL | wxACCEL_SHIFT, 'X'},
    {bxFirmwareUpdateFrame::ID_SET_IP, wxACCEL_CTRL, 'P'},
    {bxFirmwareUpdateFrame::ID_SELECT_INTERFACE, wxACCEL_CTRL, 'N'},
    {bxFirmwareUpdateFrame::ID_JOURNAL, wxACCEL_CTRL, 'J'},
    {bxFirmwareUpdateFrame::ID_SAVE_LIST, wxACCEL_CTRL, 'S'},
    {bxFirmwareUpdateFrame::ID_EXIT, wxACCEL_CTRL, 'Q'},
    {wxID_ABOUT, wxACCEL_NORMAL, WXK_F1},
};

}  // namespace

wxString bxFirmwareUpdateFrame::ShortcutText(int command)
{
    for (const Shortcut& shortcut : SHORTCUTS)
        if (shortcut.command == command)
            return wxAcceleratorEntry(shortcut.flags, shortcut.key, command).ToString();
    return wxString();
}

// A tool's tooltip names its shortcut.
static wxString WithShortcut(const wxString& help, int command)
{
    const wxString shortcut = bxFirmwareUpdateFrame::ShortcutText(command);
    return shortcut.empty() ? help : help + " (" + shortcut + ")";
}

void bxFirmwareUpdateFrame::SetUpToolBar()
{
    wxToolBar* toolBar = CreateToolBar(wxNO_BORDER | wxTB_HORZ_TEXT, wxID_ANY, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(TOOL_IMAGE_SIZE, TOOL_IMAGE_SIZE));  // at 100 %
    toolBar->AddTool(ID_SCAN, _("Scan"), Picture(scan_xpm, scan_2x_xpm), WithShortcut(_("Scan for Devices"), ID_SCAN));
    toolBar->AddTool(ID_IDENTIFY, _("Identify"), Picture(identify_xpm, identify_2x_xpm),
                     WithShortcut(_("Identify selected Devices"), ID_IDENTIFY));
    toolBar->AddTool(ID_FLASH, _("Update"), Picture(update_xpm, update_2x_xpm), WithShortcut(_("Flash Firmware"), ID_FLASH));
    toolBar->AddTool(ID_STOP, _("Stop"), Picture(stop_xpm, stop_2x_xpm),
                     WithShortcut(_("Start no further device"), ID_STOP));
    toolBar->EnableTool(ID_STOP, false);
    toolBar->AddTool(ID_SET_IP, _("Set IP"), Picture(set_ip_xpm, set_ip_2x_xpm),
                     WithShortcut(_("Set the IP Address"), ID_SET_IP));
    toolBar->AddTool(ID_EXIT, _("Exit"), Picture(exit_xpm, exit_2x_xpm), WithShortcut(_("Close Program"), ID_EXIT));
    // The stretch keeps where to look, the scan targets and "Select
    // Interface", at the right end. ("Targets": with "Scan Targets" the
    // English tools no longer fit the window's 1000 pixels.)
    toolBar->AddStretchableSpace();
    toolBar->AddTool(ID_SCAN_TARGETS, _("Targets"), Picture(scan_targets_xpm, scan_targets_2x_xpm),
                     WithShortcut(_("Scan targets: addresses behind a router that every scan asks"), ID_SCAN_TARGETS));
    toolBar->AddTool(ID_SELECT_INTERFACE, _("Select Interface"), Picture(select_interface_xpm, select_interface_2x_xpm),
                     WithShortcut(_("Select the network interface which connects to the devices"),
                                  ID_SELECT_INTERFACE));
    toolBar->Realize();
    SetToolBar(toolBar);
}

// Every tool shows at the start: where the labels are longer (German), the
// window starts wider than its usual 1000 pixels, within the screen.
void bxFirmwareUpdateFrame::WidenForTheToolBar()
{
#ifdef __WXGTK__
    // GTK moves the tools that do not fit into an overflow menu and gives
    // the width all of them need as the best size. (The Windows toolbar's
    // best size is not that: there the window keeps its width.)
    wxToolBar* toolBar = GetToolBar();
    if (!toolBar)
        return;
    // The toolbar's best size leaves out part of a stretchable space and of
    // the labels; each tool's own width (its picture, its label and the
    // button's padding) counted as well.
    int toolsWidth = 0;
    for (size_t position = 0; position < toolBar->GetToolsCount(); ++position) {
        const wxToolBarToolBase* tool = toolBar->GetToolByPos(int(position));
        if (!tool || tool->IsSeparator() || tool->IsStretchableSpace())
            toolsWidth += FromDIP(8);
        else
            toolsWidth += toolBar->GetToolBitmapSize().x + toolBar->GetTextExtent(tool->GetLabel()).x + FromDIP(44);
    }
    const int needed = std::max(toolBar->GetBestSize().x, toolsWidth) + FromDIP(16);
    if (needed <= GetClientSize().x)
        return;
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    SetSize(std::min(GetSize().x + needed - GetClientSize().x, area.width), GetSize().y);
    // Placed for its usual width: wider now, it moves back onto the screen.
    const wxRect rect = GetRect();
    if (rect.GetRight() > area.GetRight())
        Move(std::max(area.x, area.GetRight() + 1 - rect.width), rect.y);
#endif
}

// Every command in a menu, with its shortcut beside it; the accelerator
// table (InstallShortcuts) holds them all, Ctrl+U too, which has no item.
void bxFirmwareUpdateFrame::SetUpMenuBar()
{
    auto item = [](wxMenu* menu, int command, const wxString& label) {
        const wxString shortcut = ShortcutText(command);
        menu->Append(command, shortcut.empty() ? label : label + "\t" + shortcut);
    };
    auto* file = new wxMenu;
    item(file, ID_SAVE_LIST, _("Save List..."));
    item(file, ID_JOURNAL, _("Update Journal..."));
    file->AppendSeparator();
    item(file, ID_SELECT_INTERFACE, _("Select Interface"));
    file->AppendSeparator();
    item(file, ID_EXIT, _("Exit"));
    auto* device = new wxMenu;
    item(device, ID_SCAN, _("Scan"));
    item(device, ID_SCAN_TARGETS, _("Scan Targets..."));
    item(device, ID_IDENTIFY, _("Identify"));
    item(device, ID_FLASH, _("Update"));
    item(device, ID_STOP, _("Stop"));
    device->AppendSeparator();
    item(device, ID_SET_IP, _("Set IP"));
    item(device, ID_SCREENSHOT, _("Screenshot..."));
    item(device, ID_MAC_SERIAL, _("Set MAC Address and Serial..."));
    auto* help = new wxMenu;
    item(help, wxID_ABOUT, _("About"));
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(device, _("&Device"));
    bar->Append(help, _("&Help"));
    SetMenuBar(bar);
    bar->Enable(ID_STOP, false);
}

void bxFirmwareUpdateFrame::InstallShortcuts()
{
    std::vector<wxAcceleratorEntry> entries;
    for (const Shortcut& shortcut : SHORTCUTS)
        entries.emplace_back(shortcut.flags, shortcut.key, shortcut.command);
    SetAcceleratorTable(wxAcceleratorTable(int(entries.size()), entries.data()));
}

void bxFirmwareUpdateFrame::ReadHostAddressAndMask()
{
    constexpr int capacity = 10;
    wxArrayString descriptions;
    uint32_t addresses[capacity];
    uint32_t masks[capacity];
    bxQueryAdapters(descriptions, addresses, capacity, masks);
    const bool found = !descriptions.IsEmpty();
    m_HostAddress = found ? bxAdapterAddressToHostOrder(addresses[0]) : 0;
    m_HostMask = found ? bxAdapterAddressToHostOrder(masks[0]) : 0;
}
