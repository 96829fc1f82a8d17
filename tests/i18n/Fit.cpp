#include "Fit.h"

#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <ostream>

namespace i18ntest {

namespace {

constexpr int kFrameTitleMargin = 20;

void Collect(wxWindow* window, std::vector<wxWindow*>& found)
{
    for (wxWindow* child : window->GetChildren()) {
        found.push_back(child);
        Collect(child, found);
    }
}

// The child's place in the client area of `top`: the positions of the
// windows in between add up (hidden dialogs have no place on the screen).
wxPoint PositionIn(wxWindow* top, wxWindow* child)
{
    wxPoint position;
    for (wxWindow* window = child; window && window != top; window = window->GetParent())
        position += window->GetPosition();
    return position;
}

}  // namespace

std::vector<wxWindow*> Descendants(wxWindow* top)
{
    std::vector<wxWindow*> found;
    Collect(top, found);
    return found;
}

std::vector<Overflow> FindOverflows(wxWindow* top, bool allControls)
{
    const wxSize room = top->GetClientSize();
    std::vector<Overflow> overflows;
    for (wxWindow* window : Descendants(top)) {
        const bool label = dynamic_cast<wxStaticText*>(window) != nullptr;
        const bool framed = dynamic_cast<wxRadioBox*>(window) != nullptr || dynamic_cast<wxStaticBox*>(window);
        if (!window->IsShown() || (!label && !framed && !allControls) || !window->GetChildren().empty())
            continue;
        wxSize best = window->GetBestSize();
        // A frame's title is cut rather than widening the frame: it needs
        // its text and the frame's corners.
        if (framed)
            best.x = std::max(best.x, window->GetTextExtent(window->GetLabel()).x + kFrameTitleMargin);
        const wxSize given = window->GetSize();
        const wxPoint position = PositionIn(top, window);
        const bool cut = (label || framed) && (best.x > given.x || best.y > given.y);
        const bool outside = position.x + std::max(best.x, given.x) > room.x ||
                             position.y + std::max(best.y, given.y) > room.y;
        if (cut || outside)
            overflows.push_back({label ? window->GetLabel() : wxString(window->GetClassInfo()->GetClassName()), best, given,
                                 position});
    }
    return overflows;
}

std::ostream& operator<<(std::ostream& out, const Overflow& overflow)
{
    return out << "\"" << overflow.what.utf8_str() << "\" needs " << overflow.best.x << "x" << overflow.best.y
               << ", has " << overflow.given.x << "x" << overflow.given.y << " at " << overflow.position.x << ","
               << overflow.position.y;
}

}  // namespace i18ntest
