// The program's translation lookup as a German user starts the program:
// the language from the environment, the catalogues where the program looks
// for them. Everything goes back to English (and the environment to what it
// was) at the end of the scope.
#pragma once

#include <wx/string.h>

#include <map>
#include <string>

namespace i18ntest {

// A text as the German catalogue has it (the sources are UTF-8).
inline wxString De(const char* utf8) { return wxString::FromUTF8(utf8); }

// The language variables to set: name and value.
using Environment = std::map<std::string, std::string>;

class LanguageScope {
public:
    // Sets the environment's language variables (empty value: unset) and
    // sets up the lookup as the programs do, for the given executable
    // (default: this test's own).
    explicit LanguageScope(const Environment& variables,
                           const wxString& executable = wxString());
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

    // What the set-up reported: the program's catalogue was found (or
    // English, which needs none).
    bool Loaded() const { return m_Loaded; }

private:
    std::map<std::string, std::pair<bool, std::string>> m_Saved;
    bool m_Loaded = false;
};

// German as most German users have it: LANG=de_DE.UTF-8, nothing else set.
class German : public LanguageScope {
public:
    German();
};

}  // namespace i18ntest
