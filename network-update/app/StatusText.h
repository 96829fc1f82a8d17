// What the status line's left field says the endpoint is doing: how to go on
// when it is idle, the scan and how far its sweep of the scan targets is,
// the step of the one device being updated, or how far a run of several
// devices at once is.
#pragma once

#include <wx/string.h>

class bxUpdateSocket;

wxString bxStatusText(const bxUpdateSocket& endpoint);
