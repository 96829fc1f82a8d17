#include "common/support/Settings.h"

#include <wx/config.h>

std::unique_ptr<wxConfigBase> bxSettings::Open()
{
    // The vendor is named here, not taken from the application object: nfu
    // has none of its own, and must find what the window stored.
    return std::make_unique<wxConfig>(APPLICATION, VENDOR, wxEmptyString, wxEmptyString,
                                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}
