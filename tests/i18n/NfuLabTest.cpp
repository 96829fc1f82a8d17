// nfu in German, in the lab: its table and messages are German, while what
// scripts read (keys, JSON, the CSV header, filter names, values) stays
// English.
#include "labsupport/NfuLab.h"

#include <nlohmann/json.hpp>

namespace nfuclitest {
namespace {

class GermanNfuLabTest : public NfuLabTest {
protected:
    NfuRun German(const std::vector<std::string>& args)
    {
        NfuRunOptions options;
        // LANG is appended to the fixture's own environment list, for this one run.
        options.environment = Environment();
        options.environment.push_back("LANG=de_DE.UTF-8");
        return Nfu(args, 120000, options);
    }
};

TEST_F(GermanNfuLabTest, TablesAndMessagesAreGermanWhatScriptsReadStaysEnglish)
{
    // The device with index 1 gets no firmware. Both filtered queries below pick it, as Device 2
    // at 10.77.0.11.
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) { device.hasFirmware = i != 1; }));

    const NfuRun table = German({"scan"});
    ASSERT_EQ(table.status, 0) << table;
    const std::vector<std::string> lines = SplitLines(table.out);
    ASSERT_FALSE(lines.empty()) << table;
    EXPECT_NE(lines[0].find("IP-Adresse"), std::string::npos) << table;
    EXPECT_NE(lines[0].find("Seriennummer"), std::string::npos) << table;
    EXPECT_NE(lines[0].find("Erreichbar"), std::string::npos) << table;

    const NfuRun csv = German({"scan", "--format", "csv", "--filter", "ip==10.77.0.11"});
    ASSERT_EQ(csv.status, 0) << csv;
    std::vector<std::string> rows = SplitLines(csv.out);
    // The filter leaves one device, so the output is the header and one record.
    ASSERT_EQ(rows.size(), 2u) << csv;
    for (std::string& row : rows)
        if (!row.empty() && row.back() == '\r')  // CSV records end in CR LF
            row.pop_back();
    EXPECT_EQ(rows[0], "name,ip,mac,serial,platform,firmware,static_ip,mask,gateway,reachable");
    EXPECT_EQ(rows[1].substr(0, 20), "Device 2,10.77.0.11,") << csv;
    EXPECT_NE(rows[1].find(",No firmware,"), std::string::npos) << csv;

    const NfuRun json = German({"scan", "--format", "json", "--filter", "firmware=no firmware"});
    ASSERT_EQ(json.status, 0) << json;
    // With exceptions off, unreadable output gives a discarded value, which is no array, so the
    // next line fails with the run printed instead of throwing.
    const nlohmann::json list = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 1u) << json;
    EXPECT_EQ(list[0]["ip"], "10.77.0.11");
    EXPECT_EQ(list[0]["firmware"], "No firmware");
    EXPECT_EQ(list[0]["reachable"], true);

    // The test expects no device at this address: the run must fail, and the German sentence must
    // be on standard error.
    const NfuRun missing = German({"identify", "--ip", "10.77.0.99"});
    EXPECT_NE(missing.status, 0) << missing;
    EXPECT_NE(missing.err.find("unter 10.77.0.99 antwortet kein Gerät"), std::string::npos) << missing;
}

}  // namespace
}  // namespace nfuclitest
