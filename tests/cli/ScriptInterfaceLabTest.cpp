// nfu as a script runs it, against the simulated devices: exact targets by
// MAC address and serial number, --expect, dry runs that send nothing but
// the scan (seen on the devices' side), results as JSON on standard output,
// and the flash report written to standard output.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <unistd.h>

namespace nfuclitest {
namespace {

using bxProtocol::ParseAddress;

// The helpers look at a run from both ends: BeyondTheScan reads what reached the devices, Parsed
// and Column what nfu printed. The log grows over all runs of a test, so a test that wants to
// prove silence clears it first and asks once at the end.
class ScriptInterfaceLabTest : public NfuLabTest {
protected:
    // Datagrams the devices received that are not the scan's info requests.
    std::vector<std::string> BeyondTheScan()
    {
        std::vector<std::string> seen;
        // Entries of other kinds than Received are passed over. Info requests are dropped since
        // every scan sends them, however many rounds it has.
        for (const devsim::LogEntry& entry : Simulator().Log())
            if (entry.kind == devsim::LogEntry::Kind::Received && entry.Opcode() != devsim::OP_INFO_REQUEST)
                seen.push_back(std::to_string(entry.Opcode()));
        return seen;
    }

    static nlohmann::json Parsed(const NfuRun& run)
    {
        // With the last argument false a syntax error gives a discarded value instead of an
        // exception, so the failure can be reported together with the run's output.
        const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
        // This does not end the test: the caller still gets the discarded value.
        EXPECT_FALSE(json.is_discarded()) << run;
        return json;
    }

    // "ip" (or the target) and "result"/"action" of each device of a JSON answer.
    static std::vector<std::string> Column(const nlohmann::json& json, const char* key)
    {
        std::vector<std::string> values;
        // An object without "devices" gives an empty column. A value that is no object, such as a
        // discarded one, makes value() throw.
        for (const nlohmann::json& device : json.value("devices", nlohmann::json::array())) {
            const nlohmann::json& value = device.value(key, nlohmann::json());
            // Strings are taken without their quotes, anything else as JSON text: the number 7
            // becomes "7". A null and a missing key both become "null", which the dry run's
            // reasons rely on.
            values.push_back(value.is_string() ? value.get<std::string>() : value.dump());
        }
        return values;
    }
};

// The runs build on one another: the third device stays unidentified until the second run, and the
// log is cleared before the runs that must send nothing.
TEST_F(ScriptInterfaceLabTest, MacAndSerialTargetsAndTheExpectedCount)
{
    // MACs 00:50:C2:00:01:00 to :03, serials 100 to 103; the fourth device
    // shares serial 101 with the second, on another platform.
    ASSERT_NO_FATAL_FAILURE(Start(4, [](int i, devsim::DeviceConfig& device) {
        if (i == 3) {
            device.serial = 101;
            device.platform = 0x0007;
        }
    }));

    // Any case and either separator; a serial names every device that has it; in address order.
    const NfuRun both = Nfu({"--rounds", "3", "identify", "--serial", "101", "--mac", "00-50-c2-00-01-00",
                             "--format", "json"});
    ASSERT_EQ(both.status, 0) << both;
    nlohmann::json json = Parsed(both);
    // The serial comes first on the command line and matches the second and fourth devices, yet
    // the first device, named by its MAC, leads: the answer is sorted by address.
    EXPECT_EQ(Column(json, "ip"), (std::vector<std::string>{Address(0), Address(1), Address(3)})) << json.dump(2);
    EXPECT_EQ(Column(json, "result"), (std::vector<std::string>{"done", "done", "done"})) << json.dump(2);
    // The object is compared whole, so the zero counts must be present as well.
    EXPECT_EQ(json["summary"], (nlohmann::json{{"done", 3}, {"failed", 0}, {"not-found", 0}}));
    EXPECT_EQ(json["devices"][0]["mac"], "00:50:C2:00:01:00");
    EXPECT_EQ(both.err.find("identifies itself"), std::string::npos) << "the table's words in JSON mode";
    EXPECT_FALSE(Simulator().Identifies(0).empty());
    EXPECT_FALSE(Simulator().Identifies(1).empty());
    // The third device matches neither target. It also has to be silent here for the check after
    // the next run to mean anything.
    EXPECT_TRUE(Simulator().Identifies(2).empty());
    EXPECT_FALSE(Simulator().Identifies(3).empty());

    // A target nobody answers for: named, not-found in the answer, exit 1; the others still done.
    const NfuRun missing = Nfu({"--rounds", "3", "identify", "--mac", "00:50:C2:00:01:02", "--mac",
                                "AA:BB:CC:DD:EE:FF", "--serial", "999", "--format", "json"});
    EXPECT_EQ(missing.status, 1) << missing;
    json = Parsed(missing);
    // The device found comes first, then the targets without one in the order of the command line.
    EXPECT_EQ(Column(json, "result"), (std::vector<std::string>{"done", "not-found", "not-found"})) << json.dump(2);
    EXPECT_EQ(json["devices"][1]["mac"], "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(json["devices"][2]["serial"], 999);
    // Nothing answered for serial 999, so the entry carries the serial asked for and a null
    // address.
    EXPECT_TRUE(json["devices"][2]["ip"].is_null());
    EXPECT_EQ(json["summary"]["not-found"], 2);
    EXPECT_NE(missing.err.find("no device has the MAC address AA:BB:CC:DD:EE:FF"), std::string::npos) << missing;
    EXPECT_NE(missing.err.find("no device has the serial number 999"), std::string::npos) << missing;
    // It had no identify request after the first run, so this one came from the second, in spite
    // of the two missing targets.
    EXPECT_FALSE(Simulator().Identifies(2).empty());

    // --filter narrows the exact targets.
    const NfuRun narrowed =
        Nfu({"--rounds", "3", "identify", "--serial", "101", "--filter", "platform=0x7", "--format", "json"});
    ASSERT_EQ(narrowed.status, 0) << narrowed;
    // Serial 101 alone gives the second and fourth devices; only the fourth has platform 0x0007.
    EXPECT_EQ(Column(Parsed(narrowed), "ip"), (std::vector<std::string>{Address(3)})) << narrowed;

    // Fewer devices than --expect: exit 1, the count named, nothing sent beyond the scan.
    Simulator().ClearLog();
    const std::string image = WriteFile("fw.dfu", MakeImage(2000));
    // With the fourth device on platform 0x0007 the filter leaves 3 of the 4 expected. Serial 100
    // finds one device and the MAC ending in :09 none, so 1 of 2. No device is called nobody,
    // which leaves 0 of 1.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } shortfalls[] = {
        {{"identify", "--all", "--filter", "platform=0x102", "--expect", "4"},
         "3 devices targeted, fewer than the 4 expected (--expect 4)"},
        {{"flash", image, "--serial", "100", "--mac", "00:50:c2:00:01:09", "--expect", "2", "--format", "json"},
         "1 device targeted, fewer than the 2 expected"},
        {{"set-ip", "--filter", "name=nobody", "--dhcp", "--expect", "1"}, "0 devices targeted"},
    };
    for (const auto& shortfall : shortfalls) {
        std::vector<std::string> args = {"--rounds", "3"};
        // --rounds belongs to nfu itself and stands before the command, so each case's arguments
        // are appended after it.
        args.insert(args.end(), shortfall.args.begin(), shortfall.args.end());
        const NfuRun run = Nfu(args);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_NE(run.err.find(shortfall.said), std::string::npos) << run;
        // Standard output stays empty even for the case with --format json: a script gets no
        // partial answer.
        EXPECT_EQ(run.out, "") << run;
    }
    // One check after the loop covers all the shortfalls, since the log was not cleared between
    // them.
    EXPECT_EQ(BeyondTheScan(), std::vector<std::string>()) << "a device heard more than the scan";
}

// Each command that changes or addresses a device is run with --dry-run. The answers must show the
// plan in detail, while the log and the devices' state at the end must show that none of it was
// carried out.
TEST_F(ScriptInterfaceLabTest, DryRunsSendNothingButTheScan)
{
    // The second device runs the expected firmware already, the third is of another platform.
    ASSERT_NO_FATAL_FAILURE(Start(3, [](int i, devsim::DeviceConfig& device) {
        if (i == 1)
            device.firmware = "2.5";
        if (i == 2)
            device.platform = 0x0007;
    }));
    const Bytes bytes = MakeImage(3000);
    const std::string image = WriteFile("fw.dfu", bytes);
    const std::string macFile = PathOf("macaddress.txt");
    // The stream is a temporary that is closed at the end of the statement, so the line is on disk
    // before nfu reads the file.
    std::ofstream(macFile) << "macitem = \"Controller\", 2A0000, 1, 500, 258\n";
    // From here to the end of the test the log is not cleared again, so the final check covers
    // every dry run.
    Simulator().ClearLog();

    const NfuRun flash = Nfu({"--rounds", "3", "flash", image, "--all", "--expect-firmware", "2.5", "--dry-run",
                              "--format", "json"});
    ASSERT_EQ(flash.status, 0) << flash;
    nlohmann::json json = Parsed(flash);
    EXPECT_EQ(json["dry_run"], true);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", ChecksumOf(bytes));
    // The checksum is a string of eight hex digits, zeros in front included, while the size is a
    // number.
    EXPECT_EQ(json["image"], (nlohmann::json{{"file", image}, {"size", 3000}, {"crc32", crc}}));
    EXPECT_EQ(Column(json, "ip"), (std::vector<std::string>{Address(0), Address(1), Address(2)}));
    // The image's platform is 0x0102. The first device has it with firmware 1.0.0 and would be
    // updated; the second has 2.5, as --expect-firmware names; the third has platform 0x0007.
    EXPECT_EQ(Column(json, "action"), (std::vector<std::string>{"update", "skip", "skip"})) << json.dump(2);
    // The first device has no reason to be skipped; Column turns that null into the text "null".
    EXPECT_EQ(Column(json, "reason"), (std::vector<std::string>{"null", "current", "not-suitable"})) << json.dump(2);
    EXPECT_EQ(json["devices"][0]["firmware"], "1.0.0");  // the scan's keys
    EXPECT_EQ(json["devices"][0]["serial"], 100);
    EXPECT_EQ(json["not_found"], nlohmann::json::array());

    // The table says the same.
    const NfuRun table = Nfu({"--rounds", "3", "flash", image, "--ip", Address(2), "--dry-run"});
    // Skipping the only target is no failure: the exit status stays 0.
    ASSERT_EQ(table.status, 0) << table;
    EXPECT_NE(table.out.find("skip"), std::string::npos) << table;
    EXPECT_NE(table.out.find("not-suitable: platform 0x0007, the image's 0x0102"), std::string::npos) << table;
    // The note goes to standard error, apart from the table on standard output.
    EXPECT_NE(table.err.find("dry run: nothing was sent"), std::string::npos) << table;

    const NfuRun identify = Nfu({"--rounds", "3", "identify", "--ip", Address(0), "--ip", "10.77.0.99",
                                 "--dry-run", "--format", "json"});
    EXPECT_EQ(identify.status, 1) << identify;  // a target not found
    json = Parsed(identify);
    // A dry run lists only devices that were found; the absent address stands in "not_found", not
    // as a device with a result as in a real identify run.
    EXPECT_EQ(Column(json, "action"), (std::vector<std::string>{"identify"})) << json.dump(2);
    // The braces around a single string make an array of one element, not a string.
    EXPECT_EQ(json["not_found"], (nlohmann::json{"10.77.0.99"}));

    const NfuRun setIp = Nfu({"--rounds", "3", "set-ip", "--all", "--address", "10.77.0.50", "--mask",
                              "255.255.255.0", "--gateway", "10.77.0.254", "--dry-run", "--format", "json"});
    ASSERT_EQ(setIp.status, 0) << setIp;
    json = Parsed(setIp);
    // The size is asserted first, as indexing past the end of a mutable JSON array would fill it
    // with nulls.
    ASSERT_EQ(json["devices"].size(), 3u) << json.dump(2);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(json["devices"][i]["ip"], Address(int(i)));
        EXPECT_EQ(json["devices"][i]["action"], "set-ip");
        EXPECT_EQ(json["devices"][i]["new"],
                  (nlohmann::json{{"dhcp", false},
                                  {"address", "10.77.0.5" + std::to_string(i)},
                                  {"mask", "255.255.255.0"},
                                  {"gateway", "10.77.0.254"}}));
    }
    const NfuRun dhcp = Nfu({"--rounds", "3", "set-ip", "--serial", "101", "--dhcp", "--dry-run", "--format", "json"});
    ASSERT_EQ(dhcp.status, 0) << dhcp;
    // The comparison is exact, so no address, mask or gateway may appear beside "dhcp". A list of
    // pairs that start with a string becomes an object.
    EXPECT_EQ(Parsed(dhcp)["devices"][0]["new"], (nlohmann::json{{"dhcp", true}}));

    const NfuRun mac = Nfu({"--rounds", "3", "set-mac-serial", "--ip", Address(0), "--serial", "7", "--mac-file",
                            macFile, "--dry-run", "--format", "json"});
    ASSERT_EQ(mac.status, 0) << mac;
    json = Parsed(mac);
    EXPECT_EQ(json["devices"][0]["action"], "set-mac-serial");
    EXPECT_EQ(json["devices"][0]["new"]["serial"], 7);
    // The serial is added to the file's 2A0000: 7 gives 2A0007, written 2A:00:07. The first half
    // of the MAC is not checked here.
    EXPECT_NE(json["devices"][0]["new"]["mac"].get<std::string>().find(":2A:00:07"), std::string::npos)
        << json.dump(2);

    EXPECT_EQ(BeyondTheScan(), std::vector<std::string>()) << "a device heard more than the scan";
    EXPECT_TRUE(Simulator().Identifies(0).empty());
    // The set-mac-serial plan named serial 7; the device must still have the 100 it started with.
    EXPECT_EQ(Simulator().DeviceState(0).serial, 100);
    EXPECT_TRUE(Simulator().Flashes(0).empty());
}

// Two devices are flashed at once with the report on standard output and the progress on standard
// error. The test splits the mixed progress lines by device, then follows each device from its
// first event to its last.
TEST_F(ScriptInterfaceLabTest, FlashReportAndProgressAsJson)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const Bytes bytes = MakeImage(8192);
    const std::string image = WriteFile("fw.dfu", bytes);
    // A file named - left in the working directory would make the check below fail whatever this
    // run did. If there is none, unlink fails and nothing depends on that.
    unlink("-");
    const NfuRun run =
        Nfu({"flash", image, "--all", "--parallel", "2", "--report", "-", "--progress", "json", "--quiet"});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_NE(access("-", F_OK), 0) << "a file named - was written";

    // Standard output is the report alone, in address order.
    const nlohmann::json report = Parsed(run);
    // The devices may finish in either order with --parallel 2; the report is sorted nonetheless.
    EXPECT_EQ(Column(report, "ip"), (std::vector<std::string>{Address(0), Address(1)})) << run;
    EXPECT_EQ(Column(report, "result"), (std::vector<std::string>{"updated", "updated"})) << run;
    EXPECT_EQ(report["summary"]["updated"], 2);
    EXPECT_EQ(report["not_found"], nlohmann::json::array());

    // Standard error: one JSON object per line, even with --quiet.
    std::map<std::string, std::vector<nlohmann::json>> events;
    for (const std::string& line : SplitLines(run.err)) {
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        // A line that is no JSON was parsed to a discarded value, which is no object either, so
        // stray text on standard error ends the test here.
        ASSERT_TRUE(event.is_object()) << "not an event: " << line;
        for (const char* key : {"device", "name", "mac", "phase", "percent", "bytes", "seconds"})
            EXPECT_TRUE(event.contains(key)) << key << " missing: " << line;
        // Events of the two devices may alternate, but within one device's list they keep the
        // order in which they were written.
        events[event["device"]].push_back(event);
    }
    // Exactly two keys, which must be the two addresses: the lookup below would add an empty list
    // for an address without events.
    ASSERT_EQ(events.size(), 2u) << run.err;
    for (int i = 0; i < 2; ++i) {
        const std::vector<nlohmann::json>& mine = events[Address(i)];
        // This must be fatal, as front() and back() need a list that is not empty.
        ASSERT_GE(mine.size(), 5u) << run.err;
        EXPECT_EQ(mine.front()["phase"], "started");
        EXPECT_EQ(mine.front()["name"], "Device " + std::to_string(i + 1));
        EXPECT_EQ(mine.back()["phase"], "ended");
        EXPECT_EQ(mine.back()["result"], "updated");
        // Both start at 0 and take over each event's value, so progress and time may stand still
        // but never go back.
        int percent = 0;
        double seconds = 0;
        std::vector<std::string> phases;
        for (const nlohmann::json& event : mine) {
            EXPECT_GE(event["percent"].get<int>(), percent) << event;
            EXPECT_GE(event["seconds"].get<double>(), seconds) << event;
            percent = event["percent"];
            seconds = event["seconds"];
            // Repeats in a row are folded: writing, writing, writing gives one entry. A phase
            // entered a second time later would add another and break the comparison below.
            if (phases.empty() || phases.back() != event["phase"])
                phases.push_back(event["phase"]);
        }
        EXPECT_EQ(phases, (std::vector<std::string>{"started", "checking-platform", "connecting",
                                                    "waiting-before-erase", "erasing", "writing", "finishing",
                                                    "restarting", "ended"}));
        // After the loop this is the percentage of the last event.
        EXPECT_EQ(percent, 100);
        // The bytes count the whole image, so the last event names its full length, 8192.
        EXPECT_EQ(mine.back()["bytes"], 8192);
    }
}


// Real runs this time, in an order that matters: the second device refuses its new serial and so
// still has 101 when the set-ip run looks it up by that number.
TEST_F(ScriptInterfaceLabTest, EveryCommandAnswersInJsonAndDashIsStandardOutput)
{
    // The second device refuses a MAC address and serial number.
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) {
        if (i == 1)
            device.macAnswer = devsim::MacAnswer::Failed;
    }));
    const Bytes bytes = MakeImage(3000);
    const std::string image = WriteFile("fw.dfu", bytes);
    const std::string macFile = PathOf("macaddress.txt");
    std::ofstream(macFile) << "macitem = \"Controller\", 2A0000, 1, 500, 258\n";

    const NfuRun described = Nfu({"image", image, "--format", "json"});
    ASSERT_EQ(described.status, 0) << described;
    nlohmann::json json = Parsed(described);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", ChecksumOf(bytes));
    // The expected object borrows the erase word from the answer, so its value is not compared
    // here; every other key and value is, and 3000 bytes again make 12 blocks.
    EXPECT_EQ(json, (nlohmann::json{{"file", image}, {"form", "plain"}, {"size", 3000}, {"blocks", 12},
                                    {"platform", PLATFORM}, {"erase_word", json["erase_word"]}, {"crc32", crc}}));
    // Four bytes of two hex digits and three spaces between them: 4 x 2 + 3 = 11.
    EXPECT_EQ(json["erase_word"].get<std::string>().size(), 11u) << json;

    const NfuRun interfaces = Nfu({"interfaces", "--format", "json"});
    ASSERT_EQ(interfaces.status, 0) << interfaces;
    // The outer braces make an array with one object, so any further interface in the answer would
    // fail. The address with this mask gives the broadcast address 10.77.0.255.
    EXPECT_EQ(Parsed(interfaces), (nlohmann::json{{{"name", Lab().HostInterface(0)},
                                                     {"address", "10.77.0.1"},
                                                     {"mask", "255.255.255.0"},
                                                     {"broadcast", "10.77.0.255"}}}));

    // The picture on standard output holds the same bytes as the file.
    const std::string picture = PathOf("display.bmp");
    const NfuRun saved = Nfu({"--rounds", "3", "screenshot", "--ip", Address(0), "--output", picture,
                              "--format", "json"});
    ASSERT_EQ(saved.status, 0) << saved;
    json = Parsed(saved);
    EXPECT_EQ(json["device"]["ip"], Address(0));
    EXPECT_EQ(json["file"], picture);
    // With a file as output, standard output is free for the JSON answer, whose byte count must be
    // the size on disk.
    EXPECT_EQ(json["bytes"], ReadText(picture).size());
    const NfuRun piped = Nfu({"--rounds", "3", "screenshot", "--ip", Address(0), "--output", "-"});
    ASSERT_EQ(piped.status, 0) << piped;
    // Any message mixed into standard output would break this equality. The two pictures come from
    // separate runs, so it also needs a display that did not change in between.
    EXPECT_EQ(piped.out, ReadText(picture));
    // A BMP file begins with these two letters; two empty results would be equal as well.
    EXPECT_EQ(piped.out.substr(0, 2), "BM");

    const NfuRun numbered = Nfu({"--rounds", "3", "set-mac-serial", "--ip", Address(0), "--serial", "7",
                                 "--mac-file", macFile, "--format", "json"});
    ASSERT_EQ(numbered.status, 0) << numbered;
    json = Parsed(numbered);
    EXPECT_EQ(Column(json, "result"), (std::vector<std::string>{"done"})) << json.dump(2);
    EXPECT_EQ(json["devices"][0]["new"]["serial"], 7);
    EXPECT_EQ(json["summary"], (nlohmann::json{{"done", 1}, {"failed", 0}, {"not-found", 0}}));
    // The answer alone would not show that the device took the number, so its state is read too.
    EXPECT_EQ(Simulator().DeviceState(0).serial, 7);
    const NfuRun refused = Nfu({"--rounds", "3", "set-mac-serial", "--ip", Address(1), "--serial", "8",
                                "--mac-file", macFile, "--format", "json"});
    EXPECT_EQ(refused.status, 1) << refused;
    json = Parsed(refused);
    EXPECT_EQ(Column(json, "result"), (std::vector<std::string>{"failed"})) << json.dump(2);
    EXPECT_EQ(json["devices"][0]["message"], "the device refused its MAC address and serial number");
    // In JSON mode the refusal is told by the device's "message"; the wording for people must not
    // appear as well.
    EXPECT_EQ(refused.err.find("Failed Setting MAC And Serial"), std::string::npos) << refused;

    const NfuRun moved = Nfu({"--rounds", "3", "set-ip", "--serial", "101", "--address", "10.77.0.60", "--mask",
                              "255.255.255.0", "--format", "json"});
    ASSERT_EQ(moved.status, 0) << moved;
    json = Parsed(moved);
    EXPECT_EQ(Column(json, "result"), (std::vector<std::string>{"done"})) << json.dump(2);
    // "ip" remains the address at which the device was targeted, "ip_after" the one where it
    // answered afterwards.
    EXPECT_EQ(json["devices"][0]["ip"], Address(1));
    EXPECT_EQ(json["devices"][0]["ip_after"], "10.77.0.60");
    EXPECT_EQ(json["devices"][0]["new"]["address"], "10.77.0.60");
    // The plan, which goes to standard output in the plain form, moves to standard error so that
    // the JSON stays readable.
    EXPECT_NE(moved.err.find("will get 10.77.0.60"), std::string::npos) << moved;
}

// The journal makes a round trip: the flash run writes it to a pipe, the test saves it, and a
// second nfu process reads it through its standard input.
TEST_F(ScriptInterfaceLabTest, JournalLinesToStandardOutput)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    const NfuRun run = Nfu({"--quiet", "flash", WriteFile("fw.dfu", MakeImage(2000)), "--all", "--journal", "-"});
    ASSERT_EQ(run.status, 0) << run;
    const std::vector<std::string> lines = SplitLines(run.out);
    // One device flashed gives one line.
    ASSERT_EQ(lines.size(), 1u) << "the journal's lines alone, no table: " << run;
    const nlohmann::json record = nlohmann::json::parse(lines[0], nullptr, false);
    ASSERT_TRUE(record.is_object()) << run;
    EXPECT_EQ(record["ip"], Address(0));
    EXPECT_EQ(record["result"], "updated");
    EXPECT_NE(record["program"].get<std::string>().find("nfu "), std::string::npos) << record;
    // access gives -1 when the file does not exist: with - as the journal the default one in the
    // home folder is not created.
    EXPECT_EQ(access((HomeFolder() + "/.local/state/network-firmware-update/journal.jsonl").c_str(), F_OK), -1)
        << "the user's journal was written too";

    // And read back from standard input.
    const std::string saved = WriteFile("journal.jsonl", Bytes(run.out.begin(), run.out.end()));
    NfuRunOptions options;
    options.environment = Environment();
    // Redirecting standard input needs a shell. The words after the script become $0, the program,
    // and $1, the saved journal; the quotes keep a path with spaces whole. exec puts nfu in the
    // shell's place, so the wait and the exit status are nfu's own.
    std::unique_ptr<NfuProcess> reader = NfuProcess::Start(
        Lab().HostNamespace(),
        {"sh", "-c", "exec \"$0\" journal --journal - --format json < \"$1\"", NFU_CLI_PROGRAM, saved}, options);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->Wait(30000));
    EXPECT_EQ(reader->ExitStatus(), 0) << reader->Stderr();
    const nlohmann::json list = nlohmann::json::parse(reader->Stdout(), nullptr, false);
    // The journal is one object per line, but its JSON listing is an array. Output that cannot be
    // parsed fails here too, as a discarded value is no array.
    ASSERT_TRUE(list.is_array() && list.size() == 1u) << reader->Stdout() << reader->Stderr();
    EXPECT_EQ(list[0]["ip"], Address(0));
    EXPECT_EQ(list[0]["result"], "updated");
}

// The device takes the image and then stays away, so the run can end only by its timeout. The test
// checks both that the result is a failure and that the two seconds given were respected.
TEST_F(ScriptInterfaceLabTest, RebootTimeoutEndsTheWaitForADeviceThatDoesNotComeBack)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, [](int, devsim::DeviceConfig& device) { device.faults.rebootMs = -1; }));
    // The 60000 ms limit lies below the default wait, so if --reboot-timeout had no effect the run
    // would be cut off and fail the next check.
    const NfuRun run = Nfu({"--quiet", "flash", WriteFile("fw.dfu", MakeImage(2000)), "--all", "--reboot-timeout",
                            "2", "--format", "json"},
                           60000);  // the default wait alone would take two minutes
    // The exit status means something only if the process ended by itself.
    ASSERT_TRUE(run.ended) << run;
    EXPECT_EQ(run.status, 1) << run;
    const nlohmann::json report = Parsed(run);
    EXPECT_EQ(Column(report, "result"), (std::vector<std::string>{"failed"})) << run;
    EXPECT_EQ(report["devices"][0]["message"], "the device did not come back after the update") << run;
    // The time covers the flashing as well as the 2 second wait, hence the margin; 20 is still far
    // below the default two minutes.
    EXPECT_LT(report["devices"][0]["seconds"].get<double>(), 20.0) << run;
}

}  // namespace
}  // namespace nfuclitest
