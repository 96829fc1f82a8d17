// Reading a value out of a wxVariant of any type without toolkit assertions:
// a text that holds no number reads as 0 instead of failing.
#pragma once

#include <wx/string.h>
#include <wx/variant.h>

#include <cstdint>

// The variant as text (its string for a text variant).
wxString bxVariantText(const wxVariant& value);
// The variant's integer value: integers and booleans as they are, floating
// values toward zero, texts read as a number (0 when they hold none).
int64_t bxVariantInteger(const wxVariant& value);
// The variant's floating value; ok tells whether it held a number.
double bxVariantDouble(const wxVariant& value, bool* ok = nullptr);
// True for a variant that holds text.
bool bxVariantIsText(const wxVariant& value);
