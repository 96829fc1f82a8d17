/*
 * Reads numbers and text from a variant by looking at its type name first and calling the getter
 * that matches. Other types are turned into text and parsed, so both number functions accept a
 * number typed as a string. bxVariantInteger gives 0 both for a real 0 and for no number;
 * bxVariantDouble can tell them apart through ok.
 */
#include "PropertyGridBaseClasses/VariantValue.h"

#include "Object/NumberText.h"

#include <wx/longlong.h>

#include <cmath>
#include <limits>

namespace {

// Converting a double outside the 64-bit range is undefined in C++, so the ends are cut off first.
// The limit 9.2e18 lies a little below 2^63, and values beyond it become the largest or smallest
// integer. Otherwise the fraction is dropped: -1.7 gives -1.
int64_t DoubleToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

bool bxVariantIsText(const wxVariant& value) { return !value.IsNull() && value.GetType() == "string"; }

wxString bxVariantText(const wxVariant& value)
{
    if (value.IsNull())
        return wxString();
    if (bxVariantIsText(value))
        return value.GetString();
    return value.MakeString();
}

int64_t bxVariantInteger(const wxVariant& value)
{
    if (value.IsNull())
        return 0;
    const wxString type = value.GetType();
    if (type == "long")
        return value.GetLong();
    if (type == "bool")
        return value.GetBool() ? 1 : 0;
    if (type == "longlong")
        return value.GetLongLong().GetValue();
    if (type == "ulonglong")
        return static_cast<int64_t>(value.GetULongLong().GetValue());
    if (type == "double")
        return DoubleToInt64(value.GetDouble());
    const wxString text = bxVariantText(value).Strip(wxString::both);
    int64_t integer = 0;
    // The integer reading comes first because a double holds integers exactly only up to 2^53. A
    // text such as " 12.7 " falls through to the second reading and gives 12.
    if (bxReadWholeInteger(text, &integer))
        return integer;
    double number = 0;
    if (bxReadDecimalDouble(text, &number))
        return DoubleToInt64(number);
    return 0;
}

double bxVariantDouble(const wxVariant& value, bool* ok)
{
    // Success is assumed here, and the two paths that find no number set it to false. The pointer
    // may be null.
    if (ok)
        *ok = true;
    if (value.IsNull()) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    const wxString type = value.GetType();
    if (type == "double")
        return value.GetDouble();
    if (type == "long" || type == "bool" || type == "longlong")
        return static_cast<double>(bxVariantInteger(value));
    // Converted directly, not through bxVariantInteger, whose signed result would turn values from
    // 2^63 upward negative.
    if (type == "ulonglong")
        return static_cast<double>(value.GetULongLong().GetValue());
    double number = 0;
    if (bxReadDecimalDouble(bxVariantText(value).Strip(wxString::both), &number))
        return number;
    if (ok)
        *ok = false;
    return 0.0;
}
