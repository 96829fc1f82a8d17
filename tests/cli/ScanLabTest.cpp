// nfu scan, identify and set-mac-serial in the lab against the simulated
// devices: every device with every key as JSON and as CSV, also a device
// outside the host's subnet and names beyond ASCII; nfu as a normal user
// without display; targets that no device answers for.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace nfuclitest {
namespace {

using bxProtocol::ParseAddress;

// One CSV record per line (the test's texts hold no line breaks), fields
// unquoted.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    for (std::string line : SplitLines(text)) {
        // The empty test comes first so that back() is not called on an empty line. A failed
        // expectation is only recorded and parsing goes on, which is why the next line tests again
        // before pop_back().
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "a CSV line ends in CR LF";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // One empty field is there from the start, so fields.back() is valid at the first
        // character and an empty line still gives a row with one field.
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // A doubled quote inside a quoted field stands for one quote, and ++i skips the
            // second. This has to be tested before the plain quote below, which would toggle twice
            // and lose the character. "Stage, ""left""" keeps its comma and comes out as Stage,
            // "left".
            if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                fields.emplace_back();
            else
                fields.back() += c;
        }
        // No comma follows the last field, so the end of the line closes it.
        rows.push_back(fields);
    }
    return rows;
}

class ScanLabTest : public NfuLabTest {
protected:
    // Five devices: a static configuration with gateway, a name in the
    // devices' 8-bit code page and one with a comma, no firmware, no serial,
    // and one outside the host's subnet.
    void StartVariedDevices()
    {
        // The index i is also the position in kExpected: a change to a device here needs the same
        // change in that row.
        Start(5, [this](int i, devsim::DeviceConfig& device) {
            switch (i) {
            case 0:
                device.staticAddress = device.address;
                device.staticMask = ParseAddress("255.255.255.0");
                device.gateway = ParseAddress("10.77.0.254");
                break;
            case 1:
                // One byte per character here; kExpected holds the same name in UTF-8, where the
                // euro sign alone takes three bytes. The space after each escape also ends it, as
                // a hex escape takes in every hex digit that follows.
                device.name = "Caf\xE9 \x80 \xDC";  // Café € Ü
                device.platform = 0x0007;
                break;
            case 2:
                device.name = "Stage, \"left\"";
                device.hasFirmware = false;
                break;
            case 3:
                // 0xFFFF means that the device has no serial: null in the JSON, "-" in the CSV.
                device.serial = 0xFFFF;
                break;
            case 4:
                device.address = ParseAddress("192.168.77.20");
                break;
            }
        });
    }
};

// What one device must look like in the output. The serial is a JSON value because it is either a
// number or null; the platform is a number in JSON and four hex digits in CSV.
struct Expected {
    std::string name, ip, mac;
    nlohmann::json serial;
    unsigned platform;
    std::string firmware, staticIp, mask, gateway;
    bool reachable;
};

// In the order in which nfu lists the devices: the tests compare by index, with the text formats
// one row further on because of their header.
const Expected kExpected[] = {
    {"Device 1", "10.77.0.10", "00:50:C2:00:01:00", 100, 0x0102, "1.0.0", "10.77.0.10", "255.255.255.0",
     "10.77.0.254", true},
    {"Caf\xC3\xA9 \xE2\x82\xAC \xC3\x9C", "10.77.0.11", "00:50:C2:00:01:01", 101, 0x0007, "1.0.1", "0.0.0.0",
     "0.0.0.0", "0.0.0.0", true},
    {"Stage, \"left\"", "10.77.0.12", "00:50:C2:00:01:02", 102, 0x0102, "No firmware", "0.0.0.0", "0.0.0.0",
     "0.0.0.0", true},
    {"Device 4", "10.77.0.13", "00:50:C2:00:01:03", nullptr, 0x0102, "1.0.3", "0.0.0.0", "0.0.0.0", "0.0.0.0",
     true},
    {"Device 5", "192.168.77.20", "00:50:C2:00:01:04", 104, 0x0102, "1.0.4", "0.0.0.0", "0.0.0.0", "0.0.0.0",
     false},
};

TEST_F(ScanLabTest, JsonAndCsvListEveryDeviceWithEveryKey)
{
    ASSERT_NO_FATAL_FAILURE(StartVariedDevices());

    const NfuRun json = Nfu({"scan", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json;
    // With exceptions off, text that is not JSON gives a discarded value, which is no array, so
    // the next assertion fails and shows the output.
    const nlohmann::json list = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << "standard output is the JSON list alone\n" << json;
    ASSERT_EQ(list.size(), 5u) << json;
    for (size_t i = 0; i < 5; ++i) {
        const Expected& e = kExpected[i];
        // The objects are compared whole, so a missing key fails and so does an additional one.
        // The order of the keys does not matter.
        const nlohmann::json expected = {{"name", e.name},         {"ip", e.ip},
                                         {"mac", e.mac},           {"serial", e.serial},
                                         {"platform", e.platform}, {"firmware", e.firmware},
                                         {"static_ip", e.staticIp}, {"mask", e.mask},
                                         {"gateway", e.gateway},   {"reachable", e.reachable}};
        EXPECT_EQ(list[i], expected) << i;
    }

    const NfuRun csv = Nfu({"scan", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv;
    const auto rows = ParseCsv(csv.out);
    ASSERT_EQ(rows.size(), 6u) << csv;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "ip", "mac", "serial", "platform", "firmware", "static_ip",
                                                 "mask", "gateway", "reachable"}));
    for (size_t i = 0; i < 5; ++i) {
        const Expected& e = kExpected[i];
        char platform[8];
        std::snprintf(platform, sizeof platform, "0x%04X", e.platform);
        // Null has to be sorted out first, since get<int>() throws on it.
        const std::string serial = e.serial.is_null() ? "-" : std::to_string(e.serial.get<int>());
        EXPECT_EQ(rows[i + 1], (std::vector<std::string>{e.name, e.ip, e.mac, serial, platform, e.firmware,
                                                         e.staticIp, e.mask, e.gateway,
                                                         e.reachable ? "true" : "false"}))
            << i;
    }

    // The keys are the names the filter takes.
    const NfuRun filtered =
        Nfu({"scan", "--format", "csv", "--filter", "reachable==true, serial>100+platform==0x0007"});
    ASSERT_EQ(filtered.status, 0) << filtered;
    const auto passed = ParseCsv(filtered.out);
    // The header and two devices: the comma joins as "and", the plus as "or". Device 1 has serial
    // 100, which is not above 100, Device 4 has no serial, and Device 5 is not reachable. The
    // second device passes by serial 101 and by its platform, the third by serial 102 alone.
    ASSERT_EQ(passed.size(), 3u) << filtered;
    EXPECT_EQ(passed[1][1], "10.77.0.11");
    EXPECT_EQ(passed[2][1], "10.77.0.12");
}

TEST_F(ScanLabTest, RunsAsANormalUserWithoutDisplayOrDesktop)
{
    ASSERT_NO_FATAL_FAILURE(StartVariedDevices());
    NfuRunOptions nobody;
    nobody.uid = 65534;
    nobody.gid = 65534;
    // HOME alone: no DISPLAY, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS or XDG_RUNTIME_DIR.
    const NfuRun run = Nfu({"scan"}, 60000, nobody);
    ASSERT_EQ(run.status, 0) << run;
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run;
    // rfind with position 0 can match only at the start of the line, so a result of 0 means
    // "begins with".
    EXPECT_EQ(lines[0].rfind("Name", 0), 0u) << run;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(lines[i + 1].find(kExpected[i].ip), std::string::npos) << run;
        EXPECT_EQ(lines[i + 1].rfind(kExpected[i].name, 0), 0u) << run;
    }
    // The address column starts at the same character in every row, names beyond ASCII or not.
    std::set<size_t> columns;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string before = lines[i].substr(0, lines[i].find(kExpected[i - 1].ip));
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, which gives
        // characters instead of bytes: "Café € Ü" is 12 bytes but 8 characters. Equal columns fall
        // together in the set, so a single entry means that all rows line up.
        columns.insert(size_t(std::count_if(before.begin(), before.end(), [](char c) { return (c & 0xC0) != 0x80; })));
    }
    EXPECT_EQ(columns.size(), 1u) << run;
}

TEST_F(ScanLabTest, InterfacesAndScanThroughTheChosenOne)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const NfuRun interfaces = Nfu({"interfaces"});
    ASSERT_EQ(interfaces.status, 0) << interfaces;
    const std::vector<std::string> lines = SplitLines(interfaces.out);
    ASSERT_EQ(lines.size(), 2u) << interfaces;  // the header and the lab's interface; no loopback
    // Reading by white space makes the check independent of the column widths.
    std::istringstream row(lines[1]);
    std::string name, address, mask, broadcast;
    row >> name >> address >> mask >> broadcast;
    EXPECT_EQ(name, Lab().HostInterface());
    EXPECT_EQ(address, "10.77.0.1");
    EXPECT_EQ(mask, "255.255.255.0");
    EXPECT_EQ(broadcast, "10.77.0.255");

    const NfuRun chosen = Nfu({"--interface", "10.77.0.1", "scan", "--format", "csv"});
    ASSERT_EQ(chosen.status, 0) << chosen;
    // The header and both devices.
    EXPECT_EQ(SplitLines(chosen.out).size(), 3u) << chosen;
}

TEST_F(ScanLabTest, AnAddressNoDeviceAnswersFromIsAFailureOfThatTarget)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const NfuRun run = Nfu({"identify", "--ip", Address(1), "--ip", "10.77.0.99"});
    // The address that does not answer makes the exit status 1, but the other target is still
    // served, as the checks below show.
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.err.find("no device answers from 10.77.0.99"), std::string::npos) << run;
    EXPECT_NE(run.out.find("Device 2 (10.77.0.11)"), std::string::npos) << run;
    // The simulator may record the request only after nfu has ended, hence the wait. As an
    // assertion it also keeps front() below from running on an empty list.
    ASSERT_TRUE(Simulator().WaitUntil([&] { return !Simulator().Identifies(1).empty(); }, 2000));
    EXPECT_EQ(Simulator().Identifies(1).size(), 1u);
    EXPECT_EQ(Simulator().Identifies(1).front().durationMs, 5000);
    EXPECT_TRUE(Simulator().Identifies(0).empty());

    const NfuRun none = Nfu({"identify", "--filter", "name=nobody"});
    EXPECT_EQ(none.status, 1) << none;
    EXPECT_NE(none.err.find("no device matches the targets"), std::string::npos) << none;
}

TEST_F(ScanLabTest, MacAndSerialFromTheFileTheWindowRemembers)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    // Platform 0x0102 is 258; serials 1 to 500 take the MAC base 2A0000.
    const std::string macFile = PathOf("macaddress.txt");
    {
        // The inner blocks close both files, so their content is written out before nfu starts.
        std::ofstream file(macFile);
        file << "// test ranges\nmacitem = \"Controller\", 2A0000, 1, 500, 258\n";
    }
    {
        std::ofstream settings(HomeFolder() + "/.Torvane_Firmware_Update_Settings");
        settings << "MAC_File=" << macFile << "\n";
    }
    // No --mac-file here: the path comes from the MAC_File line in the settings.
    const NfuRun run = Nfu({"set-mac-serial", "--ip", Address(1), "--serial", "7"});
    ASSERT_EQ(run.status, 0) << run;
    const devsim::DeviceConfig device = Simulator().DeviceState(1);
    EXPECT_EQ(device.serial, 7);
    // The serial itself is added to the base, not its distance from the start of the range: 2A0000
    // and serial 7 give 2A 00 07, although the range starts at 1.
    EXPECT_EQ(device.mac[3], 0x2A);
    EXPECT_EQ(device.mac[4], 0x00);
    EXPECT_EQ(device.mac[5], 0x07);
    char mac[32];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", device.mac[0], device.mac[1], device.mac[2],
                  device.mac[3], device.mac[4], device.mac[5]);
    EXPECT_NE(run.out.find(std::string("MAC ") + mac + " and serial 7 set"), std::string::npos) << run;
    EXPECT_EQ(run.err.find("Succesfully"), std::string::npos) << "the window's box text: " << run;
    // The device that was not addressed keeps the serial it started with.
    EXPECT_EQ(Simulator().DeviceState(0).serial, 100);

    // A serial outside every range of the device's platform: nothing is sent.
    const size_t before = Simulator().Received(devsim::OP_SET_MAC_SERIAL).size();
    // 501 is the first serial past the range 1 to 500. The exit status is 2, as for refused input,
    // not the 1 of a device that fails.
    const NfuRun outside = Nfu({"set-mac-serial", "--ip", Address(0), "--serial", "501"});
    EXPECT_EQ(outside.status, 2) << outside;
    EXPECT_NE(outside.err.find("has no MAC address for serial 501 of platform 0x0102"), std::string::npos) << outside;
    // Compared with the count taken before, because the successful run above has already sent a
    // request of this kind.
    EXPECT_EQ(Simulator().Received(devsim::OP_SET_MAC_SERIAL).size(), before);
}

}  // namespace
}  // namespace nfuclitest
