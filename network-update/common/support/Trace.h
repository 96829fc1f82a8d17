// Diagnostic trace lines that are not meant for the user ("Set Status To:
// ST_WAITING_FOR_SETTINGS", the broadcast addresses of a scan, the lines of
// macaddress.txt). They go to standard output; a front end whose standard
// output carries its results sends them elsewhere.
#pragma once

#include <wx/string.h>

#include <functional>

// Writes one line (a line end is added).
void bxTraceLine(const wxString& line);

// Where the lines go from now on; an empty function restores standard output.
void bxSetTraceSink(std::function<void(const wxString&)> sink);
