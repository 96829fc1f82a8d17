// The end of nfu flash: the summary table with its counts, and the JSON
// report with stable English result codes that scripts read.
#include "cli/FlashSummary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

bxUpdateResult Result(const char* name, const char* address, const char* serial, bxUpdateOutcome outcome,
                      const char* message = "", const char* after = "")
{
    bxUpdateResult r;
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

bxFlashSummary MixedRun()
{
    bxFlashSummary summary;
    summary.image = "fw.dfu";
    summary.imageChecksum = 0x0012ABCD;
    summary.results = {
        Result("Caf\xC3\xA9 \xE2\x82\xAC", "10.77.0.10", "100", bxUpdateOutcome::Updated, "", "2.0"),
        Result("Dimmer", "10.77.0.11", "-", bxUpdateOutcome::Failed, "unable to connect to device"),
        Result("Panel", "10.77.0.12", "102", bxUpdateOutcome::NotSuitable,
               "the firmware is not suitable for its platform"),
        Result("Spot", "10.77.0.13", "103", bxUpdateOutcome::Unconfirmed, "", "2.0"),
        Result("Bar", "10.77.0.14", "104", bxUpdateOutcome::Interrupted, "the update was interrupted"),
        Result("Wash", "10.77.0.15", "105", bxUpdateOutcome::NotTried),
    };
    summary.notFound = {"10.77.0.99"};
    return summary;
}

TEST(FlashSummaryTest, ReportHasACodeAndTheFactsPerDevice)
{
    const nlohmann::ordered_json report = MixedRun().ToJson();
    EXPECT_EQ(report["image"]["file"], "fw.dfu");
    EXPECT_EQ(report["image"]["crc32"], "0012ABCD");

    const nlohmann::ordered_json& devices = report["devices"];
    ASSERT_EQ(devices.size(), 7u);
    const char* const codes[] = {"updated", "failed", "not-suitable", "unconfirmed", "interrupted", "not-tried",
                                 "not-found"};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(devices[i]["result"], codes[i]) << i;

    const nlohmann::ordered_json& first = devices[0];
    std::vector<std::string> keys;
    for (const auto& item : first.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "ip", "mac", "serial", "firmware_before", "firmware_after",
                                              "result", "message", "seconds"}));
    EXPECT_EQ(first["name"], "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(first["ip"], "10.77.0.10");
    EXPECT_EQ(first["firmware_before"], "1.0.0");
    EXPECT_EQ(first["firmware_after"], "2.0");
    EXPECT_DOUBLE_EQ(first["seconds"].get<double>(), 6.5);
    // The serial has the type the scan gives it: a number, or null without one.
    EXPECT_EQ(first["serial"], 100);
    EXPECT_TRUE(devices[1]["serial"].is_null());
    EXPECT_EQ(devices[1]["message"], "unable to connect to device");
    EXPECT_EQ(devices[6]["ip"], "10.77.0.99");
    EXPECT_TRUE(devices[6]["serial"].is_null());
    EXPECT_FALSE(devices[6]["message"].get<std::string>().empty());

    const nlohmann::ordered_json& counts = report["summary"];
    EXPECT_EQ(counts, (nlohmann::ordered_json{{"updated", 1},
                                              {"unconfirmed", 1},
                                              {"not-suitable", 1},
                                              {"failed", 1},
                                              {"not-tried", 1},
                                              {"interrupted", 1},
                                              {"not-found", 1}}));
}

TEST(FlashSummaryTest, TableNamesEachResultAndCountsThem)
{
    std::ostringstream out;
    MixedRun().PrintTable(out);
    const std::string table = out.str();
    for (const char* shown : {"Caf\xC3\xA9 \xE2\x82\xAC", "failed: unable to connect to device", "not suitable",
                              "unconfirmed", "interrupted", "not tried", "not found", "10.77.0.99", "6.5"})
        EXPECT_NE(table.find(shown), std::string::npos) << shown << "\n" << table;
    EXPECT_NE(table.find("1 updated, 1 unconfirmed, 1 not suitable, 2 failed, 1 not tried, 1 not found"),
              std::string::npos)
        << table;
}

TEST(FlashSummaryTest, AllUpdatedOnlyWhenEveryTargetWas)
{
    bxFlashSummary summary;
    EXPECT_TRUE(summary.AllUpdated());
    summary.results = {Result("A", "10.77.0.10", "1", bxUpdateOutcome::Updated),
                       Result("B", "10.77.0.11", "2", bxUpdateOutcome::Updated)};
    EXPECT_TRUE(summary.AllUpdated());
    for (bxUpdateOutcome other : {bxUpdateOutcome::Unconfirmed, bxUpdateOutcome::NotSuitable, bxUpdateOutcome::Failed,
                                  bxUpdateOutcome::NotTried, bxUpdateOutcome::Interrupted}) {
        summary.results[1].outcome = other;
        EXPECT_FALSE(summary.AllUpdated()) << bxUpdateOutcomeCode(other);
    }
    summary.results[1].outcome = bxUpdateOutcome::Updated;
    summary.notFound = {"10.77.0.99"};
    EXPECT_FALSE(summary.AllUpdated());
}

}  // namespace
