// What reaches nfu's standard error from the endpoint and the toolkit: the
// window's texts in nfu's own words (or left to nfu, which says more), every
// other message as it is, and the toolkit's log lines only with --verbose,
// without its time stamps.
#include "cli/NfuUserInterface.h"

#include <gtest/gtest.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cstdio>
#include <string>

namespace {

std::string ReadBack(FILE* file)
{
    std::fflush(file);
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

TEST(NfuUserInterfaceTest, WindowTextsInNfusOwnWords)
{
    const struct {
        wxString endpoint;
        wxString shown;  // empty: nfu says it itself
    } cases[] = {
        {_("Error initializing the Firmware Update Socket.\n"
           "There might be another Pellmora or Drossel application running.\n"
           "Another solution might be to switch of your Firewall and restart your computer."),
         ""},
        {_("MAC And Serial Succesfully set!"), ""},
        {_("Failed Setting MAC And Serial"), ""},
        {_("The device did not send a screenshot."), ""},
        {_("Some of the devices are not updated because the selected firmware is not suitable for them"), ""},
        {_("ip broadcast failed"), _("the socket does not allow broadcasts: devices may not be found")},
        // Sentences about a device that nfu has no better words for pass as they are.
        {"The update of Dimmer (10.77.0.10) was not confirmed by the device: check its firmware version.",
         "The update of Dimmer (10.77.0.10) was not confirmed by the device: check its firmware version."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bxNfuUserInterface::InOwnWords(c.endpoint), c.shown) << c.endpoint;
}

TEST(NfuUserInterfaceTest, ToolkitLogLinesOnlyWithVerbose)
{
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "without --verbose");
        FILE* file = std::tmpfile();
        ASSERT_TRUE(file);
        wxLog* previous = wxLog::SetActiveTarget(new bxNfuLog(verbose, file));
        wxLogError("can't create file '%s'", "/nowhere/report.json");
        wxLogWarning("a warning");
        wxLogDebug("Write Datagram Socket Failed.<%d>", 2);
        delete wxLog::SetActiveTarget(previous);
        const std::string text = ReadBack(file);
        std::fclose(file);
        if (!verbose) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_NE(text.find("nfu: error: can't create file '/nowhere/report.json'\n"), std::string::npos) << text;
        EXPECT_NE(text.find("nfu: warning: a warning\n"), std::string::npos) << text;
#if wxDEBUG_LEVEL
        EXPECT_NE(text.find("nfu: debug: Write Datagram Socket Failed.<2>\n"), std::string::npos) << text;
#endif
        EXPECT_EQ(text.find("Error:"), std::string::npos) << "the toolkit's own prefix: " << text;
    }
}

}  // namespace
