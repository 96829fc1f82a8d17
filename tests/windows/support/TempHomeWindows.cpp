// On Windows the settings live in the registry under HKEY_CURRENT_USER, which
// no environment variable moves. For the lifetime of the object the process's
// HKEY_CURRENT_USER is redirected (RegOverridePredefKey) to a fresh key of its
// own, removed afterwards, and Path() is a fresh temporary folder.
#include "support/TempHome.h"

#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <windows.h>

namespace nfutest {
namespace {

// The redirection is per process, so one home at a time owns it.
const TempHome* g_Owner = nullptr;
HKEY g_Redirected = nullptr;
wxString g_RedirectedName;

void ForgetGlobalConfig()
{
    delete wxConfigBase::Set(nullptr);
    wxConfigBase::DontCreateOnDemand();
}

}  // namespace

TempHome::TempHome()
{
    static int count = 0;
    const wxString name = wxString::Format("nfu-home-%lu-%d", GetCurrentProcessId(), ++count);
    m_path = wxFileName(wxFileName::GetTempDir(), name).GetFullPath();
    wxMkdir(m_path);
    m_path.Replace("\\", "/");

    if (!g_Owner) {
        g_RedirectedName = "Software\\NfuTestHome\\" + name;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, g_RedirectedName.wc_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr) == ERROR_SUCCESS) {
            if (RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS) {
                g_Redirected = key;
                g_Owner = this;
            } else {
                RegCloseKey(key);
            }
        }
    }
    ForgetGlobalConfig();
}

TempHome::~TempHome()
{
    ForgetGlobalConfig();
    if (g_Owner == this) {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(g_Redirected);
        g_Redirected = nullptr;
        g_Owner = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, g_RedirectedName.wc_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NfuTestHome");
    }
    // Under Wine a file of the folder can stay open a moment after its last
    // use (the server closes it): try again for up to a second.
    for (int attempt = 0; attempt < 20 && wxDirExists(m_path); ++attempt) {
        if (!wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE))
            Sleep(50);
    }
}

}  // namespace nfutest
