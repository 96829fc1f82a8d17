// What each device got: nfu flash with an expected firmware (devices already
// running it are left alone, one reporting another text afterwards has
// failed), and the update journal that keeps one record per device and
// update, read back by nfu journal.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"
#include "common/support/UpdateJournal.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace nfuclitest {
namespace {

// Differs from the 1.0.3 the simulated devices start with. It serves both as the text devices
// report after an update and as the one nfu is told to expect.
constexpr const char* NEW_FIRMWARE = "2.5.0";

class JournalLabTest : public NfuLabTest {
protected:
    // Where nfu keeps the journal when no --journal is given, below the test's own home folder.
    std::string Journal() const { return HomeFolder() + "/.local/state/network-firmware-update/journal.jsonl"; }

    // A report without devices gives an empty list and a device without a result an empty text, so
    // both show up as a difference in the caller's comparison. The report must be a JSON object:
    // value() throws on anything else.
    static std::vector<std::string> Results(const nlohmann::json& report)
    {
        std::vector<std::string> results;
        for (const nlohmann::json& device : report.value("devices", nlohmann::json::array()))
            results.push_back(device.value("result", ""));
        return results;
    }

    // Text that is not valid JSON gives a discarded value instead of an exception.
    nlohmann::json ReadJson(const std::string& path) { return nlohmann::json::parse(ReadText(path), nullptr, false); }

    // The journal's lines: each must be whole (ends with a newline) and valid JSON.
    std::vector<nlohmann::json> JournalLines(const std::string& path)
    {
        const std::string text = ReadText(path);
        // A record broken off in the middle of writing would have no newline at its end. An empty
        // journal passes.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is cut";
        std::vector<nlohmann::json> lines;
        for (const std::string& line : SplitLines(text)) {
            if (line.empty())
                continue;
            // Parsed without exceptions, so a broken line is reported with its text and the rest
            // is still read. It stays in the list and counts as a line.
            lines.push_back(nlohmann::json::parse(line, nullptr, false));
            EXPECT_FALSE(lines.back().is_discarded()) << line;
        }
        return lines;
    }
};

// Three runs over four devices: the first updates three, the second finds the same three current,
// the third updates the one that keeps its old text. The journal checks at the end count on
// exactly these runs in this order.
TEST_F(JournalLabTest, ExpectedFirmwareLeavesCurrentDevicesAloneAndCatchesAMismatch)
{
    ASSERT_NO_FATAL_FAILURE(Start(4, [](int i, devsim::DeviceConfig& device) {
        // The fourth keeps its old text after the update.
        device.nextFirmware = i < 3 ? NEW_FIRMWARE : device.firmware;
    }));
    const std::string image = WriteFile("fw.dfu", MakeImage(2000));
    const std::string report = PathOf("report.json");
    // Used unchanged for the first two runs, so only the state of the devices can make their
    // results differ.
    const std::vector<std::string> three = {"flash", image, "--ip", Address(0), "--ip", Address(1), "--ip", Address(2),
                                            "--expect-firmware", NEW_FIRMWARE, "--parallel", "3", "--report", report};

    NfuRun run = Nfu(three);
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(Results(ReadJson(report)), (std::vector<std::string>{"updated", "updated", "updated"})) << run;
    EXPECT_NE(run.err.find("Updating 3 devices with fw.dfu (2000 bytes, platform 0x0102, CRC-32 "), std::string::npos)
        << run;

    // Run again: nothing to do, nothing connected.
    Simulator().ClearLog();
    run = Nfu(three);
    EXPECT_EQ(run.status, 0) << run;
    // The second run writes to the same report path, so the file now holds its results and no
    // longer the first run's.
    const nlohmann::json again = ReadJson(report);
    EXPECT_EQ(Results(again), (std::vector<std::string>{"current", "current", "current"})) << run;
    EXPECT_EQ(again["summary"]["current"], 3);
    // Filled in although nothing was written: the device already runs the expected firmware.
    EXPECT_EQ(again["devices"][0]["firmware_after"], NEW_FIRMWARE);
    // The simulator's log was emptied before this run, so a connect or an erase found here could
    // not be left over from the first update.
    EXPECT_TRUE(Simulator().Received(devsim::OP_CONNECT).empty()) << "a current device was connected";
    EXPECT_TRUE(Simulator().Received(devsim::OP_ERASE).empty());

    // This update goes through, but the device then reports 1.0.3 again. That alone must turn the
    // result into a mismatch and the exit status into 1.
    run = Nfu({"flash", image, "--ip", Address(3), "--expect-firmware", NEW_FIRMWARE, "--report", report});
    EXPECT_EQ(run.status, 1) << run;
    const nlohmann::json mismatch = ReadJson(report);
    EXPECT_EQ(Results(mismatch), std::vector<std::string>{"mismatch"}) << run;
    EXPECT_EQ(mismatch["devices"][0]["message"], "the device reports 1.0.3 after the update");
    EXPECT_NE(run.out.find("mismatch: the device reports 1.0.3 after the update"), std::string::npos) << run;

    // One whole line per device and update, read back by nfu journal.
    const std::vector<nlohmann::json> lines = JournalLines(Journal());
    // 3 updated + 3 current + 1 mismatch = 7. A device that was left alone gets its record too.
    ASSERT_EQ(lines.size(), 7u);
    run = Nfu({"journal", "--format", "json"});
    EXPECT_EQ(run.status, 0) << run;
    const nlohmann::json records = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(records.is_array()) << run;
    // Stops the test on a wrong count, since the checks below index up to records[6].
    ASSERT_EQ(records.size(), 7u);
    for (const nlohmann::json& record : records) {
        EXPECT_EQ(record["program"].get<std::string>().rfind("nfu ", 0), 0u) << record.dump();
        EXPECT_FALSE(record["host"].get<std::string>().empty());
        EXPECT_EQ(record["image"]["file"], "fw.dfu");
        EXPECT_EQ(record["platform"], 0x0102);
    }
    // The records come oldest first: 0 to 2 are from the first run, 3 to 5 from the second and 6
    // is the fourth device.
    EXPECT_EQ(records[0]["result"], "updated");
    EXPECT_EQ(records[3]["result"], "current");
    EXPECT_EQ(records[6]["result"], "mismatch");
    EXPECT_EQ(records[6]["firmware_before"], "1.0.3");
    EXPECT_EQ(records[6]["firmware_after"], "1.0.3");

    // One device's records, by MAC address, serial or address.
    for (const std::string& device : {std::string("00:50:c2:00:01:01"), std::string("101"), Address(1)}) {
        // Three ways to name the same device. Each must find two records, one from the update and
        // one from the run that found it current.
        run = Nfu({"journal", "--device", device, "--format", "json"});
        const nlohmann::json one = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(one.is_array()) << run;
        EXPECT_EQ(one.size(), 2u) << device;
    }
    // No record can be this new. An empty selection is still a success, and the CSV keeps its
    // header.
    run = Nfu({"journal", "--since", "2999-01-01", "--format", "csv"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(SplitLines(run.out).size(), 1u) << run;  // the header alone
    // A date nfu cannot read is a usage error with status 2, apart from the 1 of a failed update.
    EXPECT_EQ(Nfu({"journal", "--since", "yesterday"}).status, 2);
}

// Two sites' nfu append to one journal at the same time: no line is lost or cut.
TEST_F(JournalLabTest, TwoProgramsWritingOneJournalAtOnceLoseNothing)
{
    constexpr int DEVICES = 6;
    ASSERT_NO_FATAL_FAILURE(Start(DEVICES));
    // A second network with its own host and devices, so two nfu processes can run without seeing
    // each other's devices. Only the file system is shared.
    nfulab::Lab other;
    ASSERT_TRUE(other.Ok()) << other.Error();
    devsim::SimulatorOptions options;
    for (int i = 0; i < DEVICES; ++i) {
        devsim::DeviceConfig device;
        // The names must differ from those of the fixture's devices, because the check at the end
        // counts distinct names.
        device.name = "Other " + std::to_string(i + 1);
        device.platform = PLATFORM;
        device.serial = uint16_t(200 + i);
        device.mac = {{0x00, 0x50, 0xC2, 0x00, 0x02, uint8_t(i)}};
        device.address = bxProtocol::ParseAddress(other.DeviceAddress(i));
        device.interfaceName = other.DeviceInterface(0);
        device.faults.rebootMs = 300;
        options.devices.push_back(device);
    }
    options.networkNamespace = other.DeviceNamespace();
    options.streamLevel = devsim::LogLevel::None;
    devsim::Simulator otherSimulator(options);
    std::string error;
    ASSERT_TRUE(otherSimulator.Start(&error)) << error;

    const std::string journal = PathOf("shared.jsonl");
    // Both programs get the same arguments, and so the same image and the same journal file.
    const std::vector<std::string> args = {"flash",  WriteFile("fw.dfu", MakeImage(1500)), "--all", "--parallel",
                                           "6",      "--journal", journal};
    NfuRunOptions runOptions;
    runOptions.environment = Environment();
    std::string startError;
    std::vector<std::string> argv = {NFU_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // Started without waiting for it, so that it runs beside the first one: the Nfu call below
    // returns only when its own process has ended.
    auto second = NfuProcess::Start(other.HostNamespace(), argv, runOptions, &startError);
    ASSERT_TRUE(second) << startError;
    const NfuRun first = Nfu(args);
    // The journal may be read only after both programs have ended, or records could still be on
    // their way.
    ASSERT_TRUE(second->Wait(120000));
    EXPECT_EQ(first.status, 0) << first;
    EXPECT_EQ(second->ExitStatus(), 0) << second->Stderr();

    const std::vector<nlohmann::json> lines = JournalLines(journal);
    EXPECT_EQ(lines.size(), size_t(2 * DEVICES));
    std::set<std::string> names;
    for (const nlohmann::json& line : lines)
        names.insert(line.value("name", ""));
    // Twelve lines alone could hide one record written twice and another lost. Twelve different
    // names, six from each network, rule that out.
    EXPECT_EQ(names.size(), size_t(2 * DEVICES));
    otherSimulator.Stop();
}

// A journal that cannot be written costs the update nothing but one warning;
// a cut last line is skipped with a note.
TEST_F(JournalLabTest, AJournalThatCannotBeWrittenOrIsCutOff)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const std::string journal = PathOf("journal.jsonl");
    // The file must exist before its mode is changed: it is the read-only file that refuses the
    // writing.
    std::ofstream(journal) << "";
    chmod(journal.c_str(), 0444);
    NfuRunOptions nobody;
    nobody.environment = Environment();
    nobody.uid = nobody.gid = 65534;  // as root the file would be written all the same
    const NfuRun run = Nfu({"flash", WriteFile("fw.dfu", MakeImage(1000)), "--all", "--journal", journal}, 120000,
                           nobody);
    EXPECT_EQ(run.status, 0) << run;
    const std::string warning = "warning: the update journal " + journal + " cannot be written: Permission denied";
    const size_t first = run.err.find(warning);
    EXPECT_NE(first, std::string::npos) << run;
    // Searching from one character after the first hit finds a repeat. Two devices were updated,
    // so a warning per record would show up twice.
    EXPECT_EQ(run.err.find(warning, first + 1), std::string::npos) << "said more than once\n" << run;
    // The journal's failure must not stop an update or cause a second one: each device was flashed
    // exactly once.
    EXPECT_EQ(Simulator().Flashes(0).size(), 1u);
    EXPECT_EQ(Simulator().Flashes(1).size(), 1u);

    // A record, and the next one cut off by a power loss.
    chmod(journal.c_str(), 0644);
    bxUpdateRecord record;
    record.name = "Dimmer";
    record.addressText = "10.77.0.10";
    record.outcome = bxUpdateOutcome::Updated;
    const std::string line = bxUpdateJournal::LineOf(record, "host", "user", "nfu");
    // Opening the file this way empties it first, and the temporary stream closes at the end of
    // the statement, so the text is on file before nfu reads it.
    std::ofstream(journal) << line << line.substr(0, line.size() / 2);
    const NfuRun read = Nfu({"journal", "--journal", journal, "--format", "json"});
    // A cut line is no failure: the whole record still comes out, and the note goes to standard
    // error so that standard output stays valid JSON.
    EXPECT_EQ(read.status, 0) << read;
    const nlohmann::json records = nlohmann::json::parse(read.out, nullptr, false);
    ASSERT_TRUE(records.is_array()) << read;
    EXPECT_EQ(records.size(), 1u);
    EXPECT_NE(read.err.find("line 2 of " + journal + " is cut off"), std::string::npos) << read;
}

}  // namespace
}  // namespace nfuclitest
