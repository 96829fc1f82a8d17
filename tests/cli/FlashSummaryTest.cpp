// The end of nfu flash: the summary table with its counts, and the JSON
// report with stable English result codes that scripts read.
#include "cli/FlashSummary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Builds one record from what a case needs to vary. MAC, old firmware and duration are the same
// for each, and the start and end times, platform and image keep the record's defaults, which is
// why a test that needs them sets them afterwards.
bxUpdateRecord Result(const char* name, const char* address, const char* serial, bxUpdateOutcome outcome,
                      const char* message = "", const char* after = "")
{
    bxUpdateRecord r;
    // Converted explicitly from UTF-8: a plain assignment from const char* would go through the
    // current locale, and a name such as the one with the euro sign could be lost.
    r.name = wxString::FromUTF8(name);
    r.addressText = address;
    r.serialText = serial;
    r.macText = "00:50:C2:00:01:0A";
    r.firmwareBefore = "1.0.0";
    r.firmwareAfter = after;
    r.outcome = outcome;
    r.message = message;
    r.seconds = 6.5;
    return r;
}

// Eight records with eight different outcomes and one address that was not found, so each count in
// the summary is 1. The tests pick devices by position (0 has all the facts, 1 has no serial, 5
// has no duration), so a new record belongs at the end of the results, and the expected codes and
// counts must follow.
bxFlashSummary MixedRun()
{
    bxFlashSummary summary;
    summary.image = "fw.dfu";
    // The leading zeros matter: the report must pad the checksum to eight digits, "0012ABCD" and
    // not "12ABCD".
    summary.imageChecksum = 0x0012ABCD;
    summary.results = {
        Result("Caf\xC3\xA9 \xE2\x82\xAC", "10.77.0.10", "100", bxUpdateOutcome::Updated, "", "2.0"),
        Result("Dimmer", "10.77.0.11", "-", bxUpdateOutcome::Failed, "unable to connect to device"),
        Result("Panel", "10.77.0.12", "102", bxUpdateOutcome::NotSuitable,
               "the firmware is not suitable for its platform"),
        Result("Spot", "10.77.0.13", "103", bxUpdateOutcome::Unconfirmed, "", "2.0"),
        Result("Bar", "10.77.0.14", "104", bxUpdateOutcome::Interrupted, "the update was interrupted"),
        Result("Wash", "10.77.0.15", "105", bxUpdateOutcome::NotTried),
        Result("Strobe", "10.77.0.16", "106", bxUpdateOutcome::Current, "", "2.0"),
        Result("Fog", "10.77.0.17", "107", bxUpdateOutcome::Mismatch, "the device reports 1.9 after the update", "1.9"),
    };
    summary.results[0].startedMs = 1797465600000;  // 2026-12-17T00:00:00Z
    // Six and a half seconds after the start. The report's times have whole seconds and drop the
    // rest, so this must come out as 00:00:06Z.
    summary.results[0].endedMs = 1797465606500;
    // The report writes the platform as a plain number: 0x0102 is 1 * 256 + 2 = 258.
    summary.results[0].platform = 0x0102;
    summary.results[0].image = {"fw.dfu", 3000, 0x0012ABCD, true};
    summary.results[5].seconds = -1;  // not tried: not known
    // Only an address is known here. It becomes the ninth device of the report, after the eight
    // results.
    summary.notFound = {"10.77.0.99"};
    return summary;
}

TEST(FlashSummaryTest, ReportHasACodeAndTheFactsPerDevice)
{
    const nlohmann::ordered_json report = MixedRun().ToJson();
    EXPECT_EQ(report["image"]["file"], "fw.dfu");
    EXPECT_EQ(report["image"]["crc32"], "0012ABCD");

    const nlohmann::ordered_json& devices = report["devices"];
    // Eight results and one address not found. This must stop the test when it fails, since
    // indexing a const JSON array past its end is undefined.
    ASSERT_EQ(devices.size(), 9u);
    // In the order of MixedRun's results, with the address not found last.
    const char* const codes[] = {"updated", "failed",  "not-suitable", "unconfirmed", "interrupted",
                                 "not-tried", "current", "mismatch",    "not-found"};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(devices[i]["result"], codes[i]) << i;

    const nlohmann::ordered_json& first = devices[0];
    std::vector<std::string> keys;
    // An ordered_json keeps its keys in the order they were inserted, so comparing the list
    // catches a key that moved as well as one that was added, renamed or dropped.
    for (const auto& item : first.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"started", "ended", "name", "ip", "mac", "serial", "platform", "image",
                                              "firmware_before", "firmware_after", "result", "message", "seconds"}));
    EXPECT_EQ(first["started"], "2026-12-17T00:00:00Z");
    EXPECT_EQ(first["ended"], "2026-12-17T00:00:06Z");
    EXPECT_EQ(first["platform"], 258);
    // The fourth value of the record's image, the true, has no key in the report.
    EXPECT_EQ(first["image"], (nlohmann::ordered_json{{"file", "fw.dfu"}, {"size", 3000}, {"crc32", "0012ABCD"}}));
    EXPECT_EQ(first["name"], "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(first["ip"], "10.77.0.10");
    EXPECT_EQ(first["firmware_before"], "1.0.0");
    EXPECT_EQ(first["firmware_after"], "2.0");
    EXPECT_DOUBLE_EQ(first["seconds"].get<double>(), 6.5);
    // The serial has the type the scan gives it: a number, or null without one.
    EXPECT_EQ(first["serial"], 100);
    // The record's serial text is "-" here, which is not a number.
    EXPECT_TRUE(devices[1]["serial"].is_null());
    EXPECT_EQ(devices[1]["message"], "unable to connect to device");
    // What is not known is null.
    EXPECT_TRUE(first["message"].is_null());
    EXPECT_TRUE(devices[1]["started"].is_null());
    // Result's default for the new firmware is an empty text, and the report turns that into null.
    EXPECT_TRUE(devices[1]["firmware_after"].is_null());
    // The record holds -1 for a duration that is not known, and that number must not reach the
    // report.
    EXPECT_TRUE(devices[5]["seconds"].is_null());
    EXPECT_EQ(devices[8]["ip"], "10.77.0.99");
    EXPECT_TRUE(devices[8]["serial"].is_null());
    // Unlike the serial, the name of an address not found is an empty text and not null, so a
    // script can read it as text for each of these devices.
    EXPECT_TRUE(devices[8]["name"].get<std::string>().empty());
    EXPECT_FALSE(devices[8]["message"].get<std::string>().empty());

    const nlohmann::ordered_json& counts = report["summary"];
    // Comparing ordered_json objects takes in the order of the keys too, so this fixes both the
    // counts and their sequence.
    EXPECT_EQ(counts, (nlohmann::ordered_json{{"updated", 1},
                                              {"current", 1},
                                              {"unconfirmed", 1},
                                              {"mismatch", 1},
                                              {"not-suitable", 1},
                                              {"failed", 1},
                                              {"not-tried", 1},
                                              {"interrupted", 1},
                                              {"not-found", 1}}));

    // Read back, each record is what was written.
    const std::vector<bxUpdateRecord> written = MixedRun().AllRecords();
    // AllRecords only sets the number of rounds. The records read come from the report, so it must
    // not return more than the report has devices.
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        bxUpdateRecord read;
        std::string why;
        // A record that cannot be read ends the test here, as comparing a half-filled one would
        // only hide the reason in why.
        ASSERT_TRUE(bxUpdateRecordFromJson(devices[i], read, &why)) << why;
        // The JSON is compared, not the records: writing the record again must give the same keys,
        // values and nulls as the first time.
        EXPECT_EQ(bxUpdateRecordToJson(read), devices[i]);
    }
}

TEST(FlashSummaryTest, TableNamesEachResultAndCountsThem)
{
    std::ostringstream out;
    MixedRun().PrintTable(out);
    const std::string table = out.str();
    // Each text is looked for anywhere in the output, so column widths and order may change. A
    // failure and a mismatch must carry their message after the result.
    for (const char* shown : {"Caf\xC3\xA9 \xE2\x82\xAC", "failed: unable to connect to device", "not suitable",
                              "unconfirmed", "interrupted", "not tried", "not found", "10.77.0.99", "6.5", "current",
                              "mismatch: the device reports 1.9 after the update"})
        EXPECT_NE(table.find(shown), std::string::npos) << shown << "\n" << table;
    // The same sequence as the counts in the JSON report, but with spaces in the names where the
    // codes have hyphens.
    EXPECT_NE(table.find("1 updated, 1 current, 1 unconfirmed, 1 mismatch, 1 not suitable, 1 failed, 1 not tried, "
                         "1 interrupted, 1 not found"),
              std::string::npos)
        << table;
}

TEST(FlashSummaryTest, AllUpdatedOnlyWhenEveryTargetWas)
{
    bxFlashSummary summary;
    // With no results and nothing missing there is no device that could have failed, so the answer
    // is true.
    EXPECT_TRUE(summary.AllUpdated());
    summary.results = {Result("A", "10.77.0.10", "1", bxUpdateOutcome::Updated),
                       Result("B", "10.77.0.11", "2", bxUpdateOutcome::Updated)};
    EXPECT_TRUE(summary.AllUpdated());
    summary.results.push_back(Result("C", "10.77.0.12", "3", bxUpdateOutcome::Current));
    EXPECT_TRUE(summary.AllUpdated()) << "a device that already ran the firmware holds it";
    for (bxUpdateOutcome other : {bxUpdateOutcome::Unconfirmed, bxUpdateOutcome::NotSuitable, bxUpdateOutcome::Failed,
                                  bxUpdateOutcome::NotTried, bxUpdateOutcome::Interrupted, bxUpdateOutcome::Mismatch}) {
        // Only the middle device changes. Its neighbours stay Updated and Current, so this one
        // outcome must be enough to make the answer false.
        summary.results[1].outcome = other;
        EXPECT_FALSE(summary.AllUpdated()) << bxUpdateOutcomeCode(other);
    }
    // Put back first: the loop leaves Mismatch here, and the check below would then pass without
    // the missing address having any part in it.
    summary.results[1].outcome = bxUpdateOutcome::Updated;
    summary.notFound = {"10.77.0.99"};
    EXPECT_FALSE(summary.AllUpdated());
}

}  // namespace
