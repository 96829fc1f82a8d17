// Reading numbers out of texts, the way the model does it everywhere: no
// exceptions, no locale, no reading past the text.
#pragma once

#include <wx/string.h>

#include <cstdint>

// Leading blanks, an optional sign and decimal digits; reading stops at the
// first other character. No digits give 0. Values beyond 64 bits saturate.
int64_t bxReadLeadingInteger(const wxString& text);

// Leading blanks and decimal digits without a sign; reading stops at the
// first other character. No digits give 0. Values beyond 64 bits saturate.
int64_t bxReadLeadingDigits(const wxString& text);

// True when the whole text is a decimal integer (optional sign, digits only);
// the value saturates beyond 64 bits.
bool bxReadWholeInteger(const wxString& text, int64_t* value);

// True when the whole text is a decimal floating-point number: optional sign,
// digits with an optional decimal point, an optional exponent. No blanks, no
// hexadecimal, no "nan" or "inf".
bool bxReadDecimalDouble(const wxString& text, double* value);

// A double converted to a 32-bit integer toward zero, saturating at the ends
// of the range; not-a-number gives 0.
int32_t bxDoubleToInt32(double value);
