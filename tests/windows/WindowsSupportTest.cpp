// The Windows test support: the temporary home moves the settings, which live
// in the registry here, away from the user's own.
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/msw/registry.h>

namespace {

TEST(WindowsSupportTest, TempHomeKeepsSettingsAwayFromTheUsersRegistry)
{
    wxString folder;
    {
        nfutest::TempHome temp;
        folder = temp.Path();
        EXPECT_TRUE(wxDirExists(folder));
        wxConfig config("NfuSelfTest");
        EXPECT_TRUE(config.Write("key", "value"));
        config.Flush();
        EXPECT_EQ(wxConfig("NfuSelfTest").Read("key", "(none)"), "value");
    }
    EXPECT_EQ(wxConfig("NfuSelfTest").Read("key", "(none)"), "(none)");
    EXPECT_FALSE(wxRegKey(wxRegKey::HKCU, "Software\\NfuTestHome").Exists());
    EXPECT_FALSE(wxDirExists(folder));
}

}  // namespace
