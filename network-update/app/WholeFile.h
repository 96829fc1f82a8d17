// Writing a file the user chose (saved results, a saved list): whole, or not
// at all, with the reason for the user's box.
#pragma once

#include <wx/string.h>

#include <string>

// False with the system's reason; a file that could not be written whole is
// removed, so that a short file never passes for the whole.
bool bxWriteWholeFile(const wxString& path, const std::string& text, std::string& error);
