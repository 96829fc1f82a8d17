// On Windows the settings live in the registry under HKEY_CURRENT_USER, which
// no environment variable moves. For the lifetime of the object the process's
// HKEY_CURRENT_USER is redirected (RegOverridePredefKey) to a fresh key of its
// own, removed afterwards, and Path() is a fresh temporary folder.
#include "support/TempHome.h"

#include <wx/config.h>
#include <wx/dir.h>
#include <wx/log.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <windows.h>

#include <vector>

namespace nfutest {
namespace {

// The redirection is per process, so one home at a time owns it.
const TempHome* g_Owner = nullptr;
HKEY g_Redirected = nullptr;
wxString g_RedirectedName;

// Removes the folder and what it holds. wxFileName::Rmdir's recursive form
// goes through the shell's file operation, which fails under Wine.
bool RemoveTree(const wxString& path)
{
    wxLogNull quiet;
    std::vector<wxString> files, folders;
    {
        wxDir dir(path);
        if (!dir.IsOpened())
            return !wxDirExists(path);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            files.push_back(path + "/" + name);
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
            folders.push_back(path + "/" + name);
    }
    bool removed = true;
    for (const wxString& file : files)
        removed = wxRemoveFile(file) && removed;
    for (const wxString& folder : folders)
        removed = RemoveTree(folder) && removed;
    return wxRmdir(path) && removed;
}

void ForgetGlobalConfig()
{
    delete wxConfigBase::Set(nullptr);
    wxConfigBase::DontCreateOnDemand();
}

}  // namespace

TempHome::TempHome()
{
    // Under the prefix's own Windows temporary folder (GetTempPath, not the
    // toolkit's, which takes a Unix TMPDIR that Wine passes on): test
    // programs run side by side in prefixes of their own, and process
    // identifiers repeat across prefixes. A name that is taken is skipped
    // (CreateDirectory, not wxMkdir, whose error would be a message box
    // that waits for a person).
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const wxString base = length > 0 && length <= MAX_PATH ? wxString(temp, length) : wxFileName::GetTempDir();
    static int count = 0;
    wxString name;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = wxString::Format("nfu-home-%lu-%d", GetCurrentProcessId(), ++count);
        m_path = wxFileName(base, name).GetFullPath();
        if (CreateDirectoryW(m_path.wc_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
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
        if (!RemoveTree(m_path))
            Sleep(50);
    }
}

}  // namespace nfutest
