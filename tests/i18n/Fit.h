// What a German text needs against the room a dialog gives it.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class wxWindow;

namespace i18ntest {

// Every window below `top`, depth first, in creation order.
std::vector<wxWindow*> Descendants(wxWindow* top);

// A control that needs more room than it has: its best size does not fit
// its own size, or its place plus its best size reaches outside the client
// area of `top`.
struct Overflow {
    wxString what;  // the control's label, or its class
    wxSize best;
    wxSize given;
    wxPoint position;  // in the client area of `top`
};

// The controls of `top` (below it, at any depth) that need more room than
// they have; labels only (static texts) unless `allControls`.
std::vector<Overflow> FindOverflows(wxWindow* top, bool allControls);

std::ostream& operator<<(std::ostream& out, const Overflow& overflow);

}  // namespace i18ntest
