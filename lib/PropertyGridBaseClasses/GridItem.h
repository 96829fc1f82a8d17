// Small helpers the typed properties share for their grid items.
#pragma once

#include <wx/propgrid/editors.h>
#include <wx/propgrid/property.h>
#include <wx/propgrid/propgrid.h>

#include <cstdint>

// Appends the item to the grid when a grid is given; returns the item.
inline wxPGProperty* bxAppendToGrid(wxPropertyGrid* grid, wxPGProperty* item)
{
    if (grid)
        grid->Append(item);
    return item;
}

// The spin-control and check-box editors must be registered before use.
inline void bxUseEditor(wxPGProperty* item, const wxString& editorName)
{
    wxPropertyGrid::RegisterAdditionalEditors();
    item->SetEditor(editorName);
}

// True when the item already shows no value (several objects differ).
inline bool bxItemIsUnspecified(const wxPGProperty* item) { return !item || item->IsValueUnspecified(); }

// Several objects edited at once whose values differ: the item shows none.
inline void bxMarkUnspecified(wxPGProperty* item)
{
    item->SetValue(wxVariant(), nullptr, wxPG_SETVAL_REFRESH_EDITOR);
}

// The wrap-around range rule of the integer types: a value stepping past one
// end of the range continues at the other end. Upward is n >= current.
template <typename T>
T bxWrapIntoRange(T n, T current, T minimum, T maximum)
{
    const bool upward = n >= current;
    if (upward && n > maximum)
        return minimum;
    if (!upward && n < minimum)
        return maximum;
    return n;
}
