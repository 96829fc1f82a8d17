/*
 * Splits the entry at its first slash, reads both halves as decimals and writes the result only
 * after every check has passed.
 */
#include "PropertyGridBaseClasses/StartStep.h"

#include "Object/NumberText.h"

#include <cmath>

bool bxReadStartStep(const wxString& text, int runningNumber, double* value)
{
    const wxString start = text.BeforeFirst('/').Strip(wxString::both);
    const bool hasStep = text.Find('/') != wxNOT_FOUND;
    const wxString stepText = text.AfterFirst('/').Strip(wxString::both);
    if (hasStep && stepText.Find('/') != wxNOT_FOUND)
        return false;
    double first = 0, step = 0;
    if (!bxReadDecimalDouble(start, &first) || (hasStep && !bxReadDecimalDouble(stepText, &step)))
        return false;
    // Without a slash the step is still 0, so every running number gets the start value.
    const double result = first + static_cast<double>(runningNumber) * step;
    if (!std::isfinite(result))
        return false;
    *value = result;
    return true;
}
