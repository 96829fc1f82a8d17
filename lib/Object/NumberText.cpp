/*
 * Turns text into integers and doubles by scanning it character by character. The integer readers
 * deal with blanks and sign themselves and leave the digits, with the clamping to 64 bits, to
 * ReadDigits. The double reader first walks the whole text to check its form and only then hands
 * it to the C library.
 */
#include "Object/NumberText.h"

#include <wx/xlocale.h>

#include <cmath>
#include <limits>
#if !wxUSE_XLOCALE
#include <locale.h>
#include <stdlib.h>
#endif

namespace {

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

// Accumulates digits from position i; returns the position after them.
size_t ReadDigits(const wxString& text, size_t i, bool negative, int64_t* value, bool* any)
{
    const int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t result = 0;
    bool saturated = false;
    for (; i < text.length() && IsDigit(text[i]); ++i) {
        *any = true;
        const int digit = static_cast<int>(text[i].GetValue() - '0');
        // Tested before multiplying, because signed overflow is undefined. With result
        // 922337203685477580 a digit 7 still fits and gives exactly the maximum, while a digit 8
        // saturates. The loop then goes on without adding, so that the returned position still
        // lies behind the last digit.
        if (!saturated && result > (limit - digit) / 10)
            saturated = true;
        if (!saturated)
            result = result * 10 + digit;
    }
    // The minimum has no positive counterpart: -9223372036854775808 saturates on the way and gets
    // its exact value here.
    if (saturated)
        result = negative ? std::numeric_limits<int64_t>::min() : limit;
    else if (negative)
        result = -result;
    *value = result;
    return i;
}

}  // namespace

int64_t bxReadLeadingInteger(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    bool any = false;
    // Blanks after the sign are not skipped: " -12 kg" gives -12, but "- 12" gives 0.
    ReadDigits(text, i, negative, &value, &any);
    return any ? value : 0;
}

int64_t bxReadLeadingDigits(const wxString& text)
{
    size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int64_t value = 0;
    bool any = false;
    ReadDigits(text, i, false, &value, &any);
    return value;
}

bool bxReadWholeInteger(const wxString& text, int64_t* value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t result = 0;
    bool any = false;
    i = ReadDigits(text, i, negative, &result, &any);
    // "+" and "12 " both fail here, and *value stays untouched.
    if (!any || i != text.length())
        return false;
    if (value)
        *value = result;
    return true;
}

bool bxReadDecimalDouble(const wxString& text, double* value)
{
    // Check the shape first; the conversion itself then cannot stop early.
    size_t i = 0;
    const size_t n = text.length();
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i, ++digits;
    }
    // The count covers both sides of the point: "5." and ".5" pass, "." and "-" fail.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // strtod in the C locale: out-of-range values come back as infinity or
    // zero, which is what a comparison needs.
#if wxUSE_XLOCALE
    const double result = wxStrtod_l(text.wc_str(), nullptr, wxCLocale);
#else
    // MinGW has no xlocale: the C runtime's strtod with a C locale of its own
    // (the text is plain ASCII by now).
    static const _locale_t cLocale = _create_locale(LC_NUMERIC, "C");
    const double result = _strtod_l(text.ToAscii(), nullptr, cLocale);
#endif
    if (value)
        *value = result;
    return true;
}

int32_t bxDoubleToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // Clamped before the cast, because casting a double outside the integer's range is undefined.
    // 2147483646.9 gets through and is cut to 2147483646.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
