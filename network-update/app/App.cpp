#include "app/App.h"

#include "app/FirmwareUpdateFrame.h"
#include "app/ToolkitUserInterface.h"
#include "common/support/Translations.h"

#include <wx/stdpaths.h>
#include <wx/sysopt.h>

#include <clocale>

bxFirmwareUpdateApp::~bxFirmwareUpdateApp() = default;

bool bxFirmwareUpdateApp::OnInit()
{
    bxSetUpTranslations(wxStandardPaths::Get().GetExecutablePath());
#ifdef LC_MESSAGES
    // GTK's own texts (the buttons of dialogs and boxes, the file chooser)
    // follow the C library's message locale, which the toolkit leaves at C.
    // Numbers keep the C locale's form.
    std::setlocale(LC_MESSAGES, "");
#endif
    wxSystemOptions::SetOption("mac.listctrl.always_use_generic", 1);
    // Boxes and file dialogs, also those the endpoint raises.
    bxToolkitUserInterface::Install();
    // The title is fixed, not translated; the frame adds its version.
    m_MainWindow = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition,
                                             wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxNO_BORDER);
    m_MainWindow->Show(true);
    return true;
}
