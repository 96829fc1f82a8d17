#include "app/FirmwareUpdateFrame.h"

#include "Network/AdapterSource.h"
#include "Network/AdapterRecord.h"
#include "common/Globals.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/aui/dockart.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "app/images/exit.xpm"
#include "app/images/identify.xpm"
#include "app/images/scan.xpm"
#include "app/images/select_interface.xpm"
#include "app/images/set_ip.xpm"
#include "app/images/update.xpm"
#include "app/images/window_icon.xpm"

namespace {

constexpr int TOOL_IMAGE_SIZE = 32;
constexpr int INTERFACE_CHECK_INTERVAL = 100;  // milliseconds

// Indexes into the toolbar's image list.
enum ToolImage { IMAGE_SCAN, IMAGE_UPDATE, IMAGE_EXIT, IMAGE_SET_IP, IMAGE_IDENTIFY, IMAGE_SELECT_INTERFACE };

const wxColour CAPTION_RED(178, 25, 42);

}  // namespace

wxBEGIN_EVENT_TABLE(bxFirmwareUpdateFrame, wxFrame)
    EVT_MENU(bxFirmwareUpdateFrame::ID_EXIT, bxFirmwareUpdateFrame::OnExit)
    EVT_MENU(bxFirmwareUpdateFrame::ID_SHORTCUT, bxFirmwareUpdateFrame::OnShortcut)
    // Scan, Identify, Update, Set IP, Select Interface, the screenshot and
    // MAC/serial commands, the interface check timer, the status line's idle
    // update and the interface choice are bound here with their handlers.
wxEND_EVENT_TABLE()

bxFirmwareUpdateFrame::bxFirmwareUpdateFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& position, const wxSize& size, long style)
    : wxFrame(parent, id, title, position, size, style, "frame"),
      m_InterfaceCheckTimer(this, ID_TIMER),
      m_DockManager(nullptr, wxAUI_MGR_DEFAULT),
      m_UpdateSocket(this, ID_UPDATE_SOCKET)
{
    // Device pane: the interface selection dialog is constructed here.
    m_InterfaceCheckCounter = 0;
    if (wxTheApp)
        wxTheApp->SetVendorName("Quintor, Powered by Torvane lighting");
    SetUpStatusLine();
    SetSize(wxSize(1000, 700));
    g_MainWindow = this;
    g_UpdateSocket = &m_UpdateSocket;
    SetTitle(GetTitle() + " " + "1.5");
    SetIcon(wxIcon(window_icon_xpm));
    // Device pane: the application pool is created and published here, and
    // the property grid pointer set to null.
    SetUpDockManager();
    // Device pane: the interface selection dialog is shown here when there
    // is more than one usable interface; then the device list is created,
    // docked in the centre and given its columns, the dock manager lays out
    // the window and the window is centred.
    m_InterfaceCheckTimer.Start(INTERFACE_CHECK_INTERVAL, wxTIMER_CONTINUOUS);
    SetUpToolBar();
    InstallShortcut();
    ReadHostAddressAndMask();
    // Device pane: the first scan starts here unless the interface
    // selection dialog is showing.
}

bxFirmwareUpdateFrame::~bxFirmwareUpdateFrame()
{
    // Device pane: the device list is destroyed here, all listeners are
    // detached from the devices and the pool, and the pool is cleared with
    // deletion and deleted.
    m_DockManager.UnInit();
    if (g_UpdateSocket == &m_UpdateSocket)
        g_UpdateSocket = nullptr;
    if (g_MainWindow == this)
        g_MainWindow = nullptr;
}

void bxFirmwareUpdateFrame::SetUpStatusLine()
{
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, wxID_ANY, "status_line");
    const int widths[2] = {-1, 140};
    SetStatusWidths(2, widths);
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

void bxFirmwareUpdateFrame::SetUpToolBar()
{
    wxImageList images(TOOL_IMAGE_SIZE, TOOL_IMAGE_SIZE, true);
    images.Add(wxBitmap(scan_xpm));
    images.Add(wxBitmap(update_xpm));
    images.Add(wxBitmap(exit_xpm));
    images.Add(wxBitmap(set_ip_xpm));
    images.Add(wxBitmap(identify_xpm));
    images.Add(wxBitmap(select_interface_xpm));

    wxToolBar* toolBar = CreateToolBar(wxNO_BORDER | wxTB_HORZ_TEXT, wxID_ANY, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(TOOL_IMAGE_SIZE, TOOL_IMAGE_SIZE));
    toolBar->AddTool(ID_SCAN, _("Scan"), images.GetBitmap(IMAGE_SCAN), _("Scan for Devices"));
    toolBar->AddTool(ID_IDENTIFY, _("Identify"), images.GetBitmap(IMAGE_IDENTIFY), _("Identify selected Devices"));
    toolBar->AddTool(ID_FLASH, _("Update"), images.GetBitmap(IMAGE_UPDATE), _("Flash Firmware"));
    toolBar->AddTool(ID_SET_IP, _("Set IP"), images.GetBitmap(IMAGE_SET_IP), _("Set the IP Address"));
    toolBar->AddTool(ID_EXIT, _("Exit"), images.GetBitmap(IMAGE_EXIT), _("Close Program"));
    // The stretch keeps "Select Interface" at the right end.
    toolBar->AddStretchableSpace();
    toolBar->AddTool(ID_SELECT_INTERFACE, _("Select Interface"), images.GetBitmap(IMAGE_SELECT_INTERFACE),
                     _("Select the network interface which connects to the devices"));
    toolBar->Realize();
    SetToolBar(toolBar);
}

void bxFirmwareUpdateFrame::InstallShortcut()
{
    wxAcceleratorEntry entries[1];
    entries[0].Set(wxACCEL_CTRL, 'U', ID_SHORTCUT);
    SetAcceleratorTable(wxAcceleratorTable(1, entries));
}

void bxFirmwareUpdateFrame::ReadHostAddressAndMask()
{
    constexpr int capacity = 10;
    wxArrayString descriptions;
    uint32_t addresses[capacity];
    uint32_t masks[capacity];
    bxQueryAdapters(descriptions, addresses, capacity, masks);
    const bool found = !descriptions.IsEmpty();
    g_HostAddress = found ? bxAdapterAddressToHostOrder(addresses[0]) : 0;
    g_HostMask = found ? bxAdapterAddressToHostOrder(masks[0]) : 0;
}

void bxFirmwareUpdateFrame::OnExit(wxCommandEvent&) { Close(false); }

// Ctrl+U has no function; the shortcut only keeps its identifier taken.
void bxFirmwareUpdateFrame::OnShortcut(wxCommandEvent&) {}
