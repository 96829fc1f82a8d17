#include "common/support/Translations.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/translation.h>
#include <wx/utils.h>

const char* const bxTRANSLATION_DOMAIN = "network-firmware-update";

namespace {

// Looks in the program's own folders first, then where the toolkit looks
// (the system's folders). Each lookup has its own folders: nothing
// process-wide to add to.
class ProgramTranslationsLoader : public wxTranslationsLoader {
public:
    explicit ProgramTranslationsLoader(const wxArrayString& folders) : m_Folders(folders) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& language) override
    {
        for (const wxString& folder : m_Folders) {
            const wxString path = CataloguePath(folder, language, domain);
            if (wxFileName::FileExists(path))
                return wxMsgCatalog::CreateFromFile(path, domain);
        }
        return m_System.LoadCatalog(domain, language);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        wxArrayString languages = m_System.GetAvailableTranslations(domain);
        for (const wxString& folder : m_Folders) {
            wxDir dir(folder);
            wxString language;
            for (bool more = dir.IsOpened() && dir.GetFirst(&language, wxString(), wxDIR_DIRS); more;
                 more = dir.GetNext(&language))
                if (wxFileName::FileExists(CataloguePath(folder, language, domain)) &&
                    languages.Index(language) == wxNOT_FOUND)
                    languages.push_back(language);
        }
        return languages;
    }

private:
    static wxString CataloguePath(const wxString& folder, const wxString& language, const wxString& domain)
    {
        return wxFileName(folder + "/" + language + "/LC_MESSAGES", domain + ".mo").GetFullPath();
    }

    wxArrayString m_Folders;
    wxFileTranslationsLoader m_System;
};

wxString Variable(const char* name)
{
    wxString value;
    return wxGetEnv(name, &value) ? value : wxString();
}

}  // namespace

wxArrayString bxTranslationFolders(const wxString& executablePath)
{
    const wxFileName executable(executablePath);
    wxArrayString folders;
    auto add = [&folders](wxFileName folder) {
        folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        folders.push_back(folder.GetPath());
    };
    wxFileName unpacked = wxFileName::DirName(executable.GetPath());
    unpacked.AppendDir("..");
    unpacked.AppendDir("share");
    unpacked.AppendDir("locale");
    add(unpacked);
    wxFileName beside = wxFileName::DirName(executable.GetPath());
    beside.AppendDir("share");
    beside.AppendDir("locale");
    add(beside);
    // A build tree's catalogues, for its tests and scripts: the programs
    // carry no path of the machine they were built on.
    const wxString buildTree = Variable("NFU_LOCALE_DIR");
    if (!buildTree.empty())
        add(wxFileName::DirName(buildTree));
    return folders;
}

bool bxLanguageFromEnvironment(wxString* language)
{
    language->clear();
    // The C library's order: LC_ALL, then LC_MESSAGES, then LANG.
    wxString locale = Variable("LC_ALL");
    if (locale.empty())
        locale = Variable("LC_MESSAGES");
    if (locale.empty())
        locale = Variable("LANG");
    // GNU's list of languages applies unless the locale is C.
    const wxString preferred = Variable("LANGUAGE").BeforeFirst(':');
    if (locale.empty() && preferred.empty())
        return false;
    if (locale == "C" || locale == "POSIX" || locale.StartsWith("C."))
        return true;
    // de_DE.UTF-8@euro -> de_DE
    *language = (preferred.empty() ? locale : preferred).BeforeFirst('.').BeforeFirst('@');
    return true;
}

bool bxSetUpTranslations(const wxString& executablePath)
{
    auto* translations = new wxTranslations();
    wxTranslations::Set(translations);
    translations->SetLoader(new ProgramTranslationsLoader(bxTranslationFolders(executablePath)));
    // The texts in the sources are English: an English user loads nothing.
    // Without any language variable (as on Windows) the toolkit asks the
    // system for the user's language.
    wxString language;
    if (bxLanguageFromEnvironment(&language)) {
        if (language.empty())
            translations->SetLanguage(wxLANGUAGE_ENGLISH_US);
        else
            translations->SetLanguage(language);
    }
    translations->AddStdCatalog();
    return translations->AddCatalog(bxTRANSLATION_DOMAIN, wxLANGUAGE_ENGLISH_US);
}
