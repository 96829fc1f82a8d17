// Points the user's home, configuration and state (the update journal) at a
// fresh temporary folder for the lifetime of the object, so tests never touch
// real settings or the user's journal.
#pragma once

#include <wx/string.h>

namespace nfutest {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const wxString& Path() const { return m_path; }

private:
    wxString m_path;
    wxString m_oldHome;
    wxString m_oldXdg;
    bool m_hadHome = false;
    bool m_hadXdg = false;
    wxString m_oldXdgState;
    bool m_hadXdgState = false;
};

}  // namespace nfutest
