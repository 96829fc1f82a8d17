// The application object: creates and shows the main window.
#pragma once

#include <wx/app.h>

class bxFirmwareUpdateFrame;

class bxFirmwareUpdateApp : public wxApp {
public:
    ~bxFirmwareUpdateApp() override;
    bool OnInit() override;

    bxFirmwareUpdateFrame* GetMainWindow() const { return m_MainWindow; }

private:
    bxFirmwareUpdateFrame* m_MainWindow = nullptr;  // not owned: the toolkit destroys top-level windows
};

wxDECLARE_APP(bxFirmwareUpdateApp);
