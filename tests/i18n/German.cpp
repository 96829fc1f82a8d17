/*
 * Swaps the process's language variables for a chosen set while an object lives. The constructor
 * saves and clears them, sets the given ones and only then loads the catalogue; the destructor
 * drops the translations and puts the saved values back.
 */
#include "German.h"

#include "common/support/Translations.h"

#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <cstdlib>

namespace i18ntest {

namespace {

const char* const kLanguageVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

}  // namespace

LanguageScope::LanguageScope(const Environment& variables, const wxString& executable)
{
    for (const char* name : kLanguageVariables) {
        const char* value = std::getenv(name);
        // The flag keeps an unset variable apart from one set to an empty string, so that the
        // destructor can restore either.
        m_Saved[name] = {value != nullptr, value ? value : ""};
        unsetenv(name);
    }
    for (const auto& [name, value] : variables)
        if (!value.empty())
            setenv(name.c_str(), value.c_str(), 1);
    m_Loaded = bxSetUpTranslations(executable.empty() ? wxStandardPaths::Get().GetExecutablePath() : executable);
}

LanguageScope::~LanguageScope()
{
    wxTranslations::Set(nullptr);
    for (const auto& [name, saved] : m_Saved) {
        if (saved.first)
            setenv(name.c_str(), saved.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

German::German() : LanguageScope(Environment{{"LANG", "de_DE.UTF-8"}}) {}

}  // namespace i18ntest
