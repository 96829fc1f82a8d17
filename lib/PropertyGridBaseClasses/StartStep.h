// The start/step notation of number entries in the property grid: "start"
// or "start/step". An object with running number r (its position within a
// change of several objects) gets start + r * step, so that 1/10 entered
// for three objects gives 1, 11 and 21.
#pragma once

#include <wx/string.h>

// False (and value untouched) for more than one "/", a part that is not a
// number, or a result that is not finite.
bool bxReadStartStep(const wxString& text, int runningNumber, double* value);
