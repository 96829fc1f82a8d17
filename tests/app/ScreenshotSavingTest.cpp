// The file name the screenshot's save dialog proposes.
#include "app/ScreenshotSaving.h"

#include <gtest/gtest.h>

namespace {

// Formats one fixed time with several device names: each character a file name cannot hold becomes
// one underscore, a blank or empty name becomes "screenshot", and the seconds of 21:45:15 are
// dropped, leaving 20261217-2145.
TEST(ScreenshotSavingTest, TheProposalIsTheDeviceNameAndTheTimeInCharactersEveryFileNameHolds)
{
    const wxDateTime when(17, wxDateTime::Dec, 2026, 21, 45, 15);
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"Moving Head 01", "Moving Head 01-20261217-2145.bmp"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j-20261217-2145.bmp"},
        {"tab\there", "tab_here-20261217-2145.bmp"},
        {"  ", "screenshot-20261217-2145.bmp"},
        {"", "screenshot-20261217-2145.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bxScreenshotFileName(wxString::FromUTF8(c.name), when), c.file) << c.name;
}

}  // namespace
