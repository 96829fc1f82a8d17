#include "app/App.h"

#include "app/FirmwareUpdateFrame.h"
#include "common/Translations.h"

#include <wx/stdpaths.h>
#include <wx/sysopt.h>

bxFirmwareUpdateApp::~bxFirmwareUpdateApp() = default;

bool bxFirmwareUpdateApp::OnInit()
{
    bxSetUpTranslations(wxStandardPaths::Get().GetExecutablePath());
    wxSystemOptions::SetOption("mac.listctrl.always_use_generic", 1);
    // The title is fixed, not translated; the frame adds its version.
    m_MainWindow = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition,
                                             wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxNO_BORDER);
    m_MainWindow->Show(true);
    return true;
}
