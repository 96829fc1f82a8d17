// The translation lookup of the window program and nfu: the program's
// catalogue and the toolkit's own one, in the user's language.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

// Gettext domain of the program's catalogue (network-firmware-update.mo).
extern const char* const bxTRANSLATION_DOMAIN;

// Sets up the toolkit's translation lookup for the user's language: the one
// the environment names (bxLanguageFromEnvironment), else the system's. No
// system locale of that language is needed. The catalogues are looked for
// beside the executable first (<dir>/../share/locale for an installed or
// unpacked package, <dir>/share/locale for the Windows installation), then in
// the build tree, then where the system keeps them. Returns whether the
// program's texts are there in the user's language (English needs no
// catalogue); without its catalogue everything stays English.
bool bxSetUpTranslations(const wxString& executablePath);

// The language the environment names as the C library reads it (LC_ALL,
// LC_MESSAGES, LANG; GNU's LANGUAGE unless the locale is C), as "de_DE" or
// "de", or empty for C and POSIX, which mean English. False when no
// variable names one.
bool bxLanguageFromEnvironment(wxString* language);

// The folders looked in before the system's, in order.
wxArrayString bxTranslationFolders(const wxString& executablePath);
