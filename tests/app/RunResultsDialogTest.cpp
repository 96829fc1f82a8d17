// The results dialog's decisions that the lab run does not vary: which
// devices a retry takes, and a save that cannot be written.
#include "app/RunResultsDialog.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <fstream>

namespace {

// Checks the static functions of the results dialog, so no window is needed. Record builds an
// update record with just the outcome, MAC address and address set, which feeds both the choice of
// devices to retry and the saving of results to a temporary home.
bxUpdateRecord Record(bxUpdateOutcome outcome, const wxString& mac, const wxString& address)
{
    bxUpdateRecord record;
    record.outcome = outcome;
    record.macText = mac;
    record.addressText = address;
    return record;
}

TEST(RunResultsDialogTest, RetryTakesTheDevicesThatMayStillBeUpdatedByMacAddressElseAddress)
{
    const struct {
        bxUpdateOutcome outcome;
        bool retried;
    } cases[] = {{bxUpdateOutcome::Updated, false},    {bxUpdateOutcome::Current, false},
                 {bxUpdateOutcome::Unconfirmed, true}, {bxUpdateOutcome::Mismatch, true},
                 {bxUpdateOutcome::NotSuitable, false}, {bxUpdateOutcome::Failed, true},
                 {bxUpdateOutcome::NotTried, true},    {bxUpdateOutcome::Interrupted, true}};
    for (const auto& c : cases)
        EXPECT_EQ(bxRunResultsDialog::IsWorthRetrying(c.outcome), c.retried) << bxUpdateOutcomeCode(c.outcome);

    // The first record goes in by its MAC address, the updated one is left out, and the third has
    // no MAC address and falls back to 10.0.0.3. The order of the records is kept.
    const std::vector<wxString> devices = bxRunResultsDialog::DevicesToRetry(
        {Record(bxUpdateOutcome::Failed, "00:50:C2:00:00:01", "10.0.0.1"),
         Record(bxUpdateOutcome::Updated, "00:50:C2:00:00:02", "10.0.0.2"),
         Record(bxUpdateOutcome::NotTried, "", "10.0.0.3")});
    EXPECT_EQ(devices, (std::vector<wxString>{"00:50:C2:00:00:01", "10.0.0.3"}));
}

TEST(RunResultsDialogTest, ASaveThatCannotBeWrittenSaysWhyAndLeavesNoFile)
{
    nfutest::TempHome home;
    const std::vector<bxUpdateRecord> records = {Record(bxUpdateOutcome::Updated, "00:50:C2:00:00:01", "10.0.0.1")};
    std::string error;
    const wxString missingFolder = home.Path() + "/no-such-folder/results.csv";
    EXPECT_FALSE(bxRunResultsDialog::Save(records, missingFolder, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wxFileExists(missingFolder));

    // The extension chooses the form.
    const wxString json = home.Path() + "/results.JSON", csv = home.Path() + "/results.txt";
    ASSERT_TRUE(bxRunResultsDialog::Save(records, json, error)) << error;
    ASSERT_TRUE(bxRunResultsDialog::Save(records, csv, error)) << error;
    std::string first;
    std::getline(std::ifstream(json.ToStdString()), first);
    EXPECT_EQ(first, "{");
    std::getline(std::ifstream(csv.ToStdString()), first);
    // rfind with position 0 can match only at the start of the line, so this tests the prefix and
    // leaves later columns open.
    EXPECT_EQ(first.rfind("started,ended,name,", 0), 0u) << first;
}

}  // namespace
