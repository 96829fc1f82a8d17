/*
 * Orders value texts in stages: identical texts first, then those that bxReadDecimalDouble accepts
 * as numbers, then a walk over the characters that compares by value once both texts have only
 * digits left.
 */
#include "Object/NaturalCompare.h"

#include "Object/NumberText.h"

namespace {

bool IsDigit(wxUniChar c) { return c >= '0' && c <= '9'; }

bool DigitsToEnd(const wxString& text, size_t from)
{
    for (size_t i = from; i < text.length(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Compares two runs of decimal digits by their value, however long they are.
int CompareDigitRuns(const wxString& a, size_t fromA, const wxString& b, size_t fromB)
{
    // Stops before the last digit, so a run of zeros keeps one: 007 becomes 7 and 000 becomes 0.
    while (fromA + 1 < a.length() && a[fromA] == '0')
        ++fromA;
    while (fromB + 1 < b.length() && b[fromB] == '0')
        ++fromB;
    const size_t lengthA = a.length() - fromA;
    const size_t lengthB = b.length() - fromB;
    // With leading zeros skipped, the longer run is the larger number; no conversion is needed
    // that could overflow.
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    for (size_t i = 0; i < lengthA; ++i) {
        const wxUniChar ca = a[fromA + i];
        const wxUniChar cb = b[fromB + i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

}  // namespace

int bxCompareNatural(const wxString& a, const wxString& b)
{
    if (a == b)
        return 0;
    double numberA = 0, numberB = 0;
    const bool isNumberA = bxReadDecimalDouble(a, &numberA);
    const bool isNumberB = bxReadDecimalDouble(b, &numberB);
    if (isNumberA && isNumberB) {
        if (numberA == numberB)
            return 0;
        return numberA < numberB ? -1 : 1;
    }
    if (isNumberA)
        return -1;
    if (isNumberB)
        return 1;

    const size_t common = std::min(a.length(), b.length());
    for (size_t i = 0; i < common; ++i) {
        const wxUniChar ca = a[i];
        const wxUniChar cb = b[i];
        // Both texts need digits to the end from the same index: a9 and a10 compare 9 with 10, but
        // in a9b and a10b the characters 9 and 1 decide.
        if (IsDigit(ca) && IsDigit(cb) && DigitsToEnd(a, i) && DigitsToEnd(b, i)) {
            const int byNumber = CompareDigitRuns(a, i, b, i);
            if (byNumber != 0)
                return byNumber;
        }
        // Runs of equal value still fall through to the characters, so a007 sorts before a07.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.length() == b.length())
        return 0;
    return a.length() < b.length() ? -1 : 1;
}
