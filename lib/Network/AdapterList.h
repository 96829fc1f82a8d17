// The host's network adapters, as the operating system lists them.
#pragma once

#include <wx/arrstr.h>

#include <cstdint>

// Fills, for at most `capacity` adapters in the system's order, the
// adapter's description (the name shown to the user) and the IPv4 address
// and mask of its first address entry. Addresses and masks are in network
// byte order: the dotted text a.b.c.d is a + b*256 + c*65536 + d*16777216.
// The descriptions are emptied first and the first `capacity` entries of the
// arrays zeroed; an adapter without IPv4 gives 0.0.0.0. `masks` may be null.
// On failure of the system query the result is empty and the arrays stay 0.
// Returns `descriptions`; its size is the number of adapters found.
wxArrayString& GetAdapterList(wxArrayString& descriptions, uint32_t* addresses, int capacity,
                              uint32_t* masks = nullptr);
