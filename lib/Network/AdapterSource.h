// Where the interface dialogs ask for the host's adapters. By default this is
// the operating system's list (GetAdapterList); tests install a list of their
// own so the dialogs can be exercised with any set of adapters.
#pragma once

#include <wx/arrstr.h>

#include <cstdint>
#include <functional>

// Same contract as GetAdapterList (AdapterList.h).
using bxAdapterQuery =
    std::function<wxArrayString&(wxArrayString& descriptions, uint32_t* addresses, int capacity, uint32_t* masks)>;

// Installs the query used from now on; an empty one goes back to GetAdapterList.
void bxSetAdapterQuery(bxAdapterQuery query);

// Asks the installed query (or GetAdapterList).
wxArrayString& bxQueryAdapters(wxArrayString& descriptions, uint32_t* addresses, int capacity, uint32_t* masks);
