/*
 * Creates a uniquely named folder, points HOME and two XDG variables at it, and restores the old
 * values on destruction. The global config object is dropped at both ends, so one opened under one
 * home is not used under the other.
 */
#include "support/TempHome.h"
#include "support/TempDir.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>

namespace nfutest {
namespace {

void ForgetGlobalConfig()
{
    // Set hands back the previous object, which the caller then owns; deleting null is harmless.
    delete wxConfigBase::Set(nullptr);
    wxConfigBase::DontCreateOnDemand();
}

void SetOrUnset(const char* name, bool had, const wxString& value)
{
    if (had)
        wxSetEnv(name, value);
    else
        wxUnsetEnv(name);
}

}  // namespace

TempHome::TempHome()
{
    std::string pattern = TempTemplate("nfu-home-");
    const char* dir = mkdtemp(pattern.data());
    m_path = wxString::FromUTF8(dir ? dir : TempDir().c_str());
    m_hadHome = wxGetEnv("HOME", &m_oldHome);
    m_hadXdg = wxGetEnv("XDG_CONFIG_HOME", &m_oldXdg);
    m_hadXdgState = wxGetEnv("XDG_STATE_HOME", &m_oldXdgState);
    wxSetEnv("HOME", m_path);
    wxSetEnv("XDG_CONFIG_HOME", m_path + "/.config");
    wxSetEnv("XDG_STATE_HOME", m_path + "/.local/state");
    ForgetGlobalConfig();
}

TempHome::~TempHome()
{
    ForgetGlobalConfig();
    SetOrUnset("HOME", m_hadHome, m_oldHome);
    SetOrUnset("XDG_CONFIG_HOME", m_hadXdg, m_oldXdg);
    SetOrUnset("XDG_STATE_HOME", m_hadXdgState, m_oldXdgState);
    // When mkdtemp fails, the path is the temporary folder itself; the prefix test keeps that from
    // being removed recursively.
    if (m_path.StartsWith(wxString::FromUTF8(TempDir().c_str()) + "/nfu-home-"))
        wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

}  // namespace nfutest
