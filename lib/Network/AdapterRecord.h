// One adapter as a platform's adapter query describes it, before it is
// turned into the result of GetAdapterList. Both platform versions of
// GetAdapterList collect these records and hand them to FillAdapterList, so
// the capacity rule and the address encoding live in one place.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

struct bxAdapterRecord {
    wxString description;
    wxString addressText;  // dotted text of the adapter's first IPv4 address
    wxString maskText;     // dotted text of that entry's network mask
};

// The dotted text a.b.c.d as a + b*256 + c*65536 + d*16777216 (network byte
// order). A part that is not a decimal number, or is missing, reads as 0;
// each number keeps its low 8 bits.
uint32_t bxEncodeAdapterAddress(const wxString& dotted);

// The encoded value above turned into host order: the first dotted number
// in the most significant byte.
uint32_t bxAdapterAddressToHostOrder(uint32_t encoded);

// The result of GetAdapterList from the records in the system's order: the
// descriptions emptied, the first `capacity` entries of the arrays zeroed,
// then one description, address and (when `masks` is given) mask per record
// for at most `capacity` records.
wxArrayString& bxFillAdapterList(const std::vector<bxAdapterRecord>& records, wxArrayString& descriptions,
                                 uint32_t* addresses, int capacity, uint32_t* masks);
