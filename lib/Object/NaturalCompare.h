// The order in which value texts sort for people: numbers before other texts
// and by value, a trailing run of digits by its number (a9 before a10), and
// everything else character by character.
#pragma once

#include <wx/string.h>

// -1 when a sorts before b, 1 when after, 0 when the texts are equal.
int bxCompareNatural(const wxString& a, const wxString& b);
