// nfu's command line: which command lines run, which end at once with 0
// (--help, --version) or with 2 and a message naming what was wrong; and
// the dotted addresses it accepts.
#include "cli/NfuOptions.h"

#include "NfuVersion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs bxParseNfuOptions on argument lists held in memory and compares the returned status, both
// output streams and the filled options with what is expected. Whole command lines go through
// Parse, which builds argv, calls the parser and hands everything back in one Parsed; the first
// four tests read that. The last two tests call the parsers of single values directly and check
// that a refused text leaves the output argument as it was. Each call fills a fresh object, so the
// tests share no state and may run in any order.
struct Parsed {
    int status;
    bxNfuOptions options;
    std::string out, err;
};

// Takes the arguments by value because argv needs writable characters: the pointers lead into this
// function's own copies, which live until the parser has returned. What the parser says goes to
// two string streams, not to the test's own output.
Parsed Parse(std::vector<std::string> args)
{
    // The program's name must go in before any pointer is taken: an insertion can move the
    // strings, and pointers collected earlier would then dangle.
    args.insert(args.begin(), "nfu");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // By the C convention argv[argc] is null. The count comes from args, so this entry is left out
    // of it: {"scan"} gives argc 2 and three pointers.
    argv.push_back(nullptr);
    Parsed parsed;
    std::ostringstream out, err;
    parsed.status = bxParseNfuOptions(int(args.size()), argv.data(), parsed.options, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

TEST(NfuOptionsTest, CommandLinesAndTheirExitStatus)
{
    // What the parser returns when the command is to run. Being negative, it cannot be mistaken
    // for the exit statuses 0 and 2.
    constexpr int RUNS = -1;
    struct Case {
        std::vector<std::string> args;
        int status;
        // Looked for as a part of the text, so the words around it may change freely. Rows with
        // RUNS leave it empty, since their branch does not read it.
        const char* said;  // in the output of --help / --version, else on standard error
    };
    // Many rows come in pairs around a limit: --parallel takes 64 and refuses 0 and 65. Others fix
    // which complaint wins when several would fit: set-ip with --all alone asks for --dhcp or
    // --address. Note that --serial has two meanings: for flash, identify and set-ip it picks a
    // device, for set-mac-serial it is the number to write, with a range of its own.
    const Case cases[] = {
        {{"--help"}, 0, "set-mac-serial"},
        {{"--version"}, 0, "nfu " NFU_VERSION},
        {{"flash", "--help"}, 0, "--keep-going"},
        {{}, 2, "subcommand"},
        {{"frobnicate"}, 2, "'frobnicate' is no command of nfu"},
        {{"--quiet", "scna", "--format", "json"}, 2, "'scna' is no command of nfu"},
        {{"scan", "extra"}, 2, "extra"},
        {{"interfaces"}, RUNS, ""},
        {{"--quiet", "--rounds", "3", "scan", "--format", "csv"}, RUNS, ""},
        {{"scan", "--rounds", "3", "--interface", "10.77.0.1"}, RUNS, ""},  // common options after the command too
        {{"scan", "--format", "xml"}, 2, "xml"},
        {{"--rounds", "0", "scan"}, 2, "--rounds"},
        {{"--rounds", "many", "scan"}, 2, "--rounds"},
        {{"scan", "--all"}, 2, "--all"},
        {{"--interface", "10.77.0", "scan"}, 2, "--interface: '10.77.0' is not an IPv4 address"},
        {{"image"}, 2, "FILE"},
        {{"image", "a.dfu"}, RUNS, ""},
        {{"flash", "a.dfu"}, 2, "no devices named"},
        {{"flash", "--all"}, 2, "FILE"},
        {{"flash", "a.dfu", "--all", "--keep-going", "--report", "r.json"}, RUNS, ""},
        {{"flash", "a.dfu", "--ip", "10.77.0.10", "--ip", "10.77.0.11"}, RUNS, ""},
        {{"flash", "a.dfu", "--ip", "10.77.0.300"}, 2, "--ip: '10.77.0.300' is not an IPv4 address"},
        {{"flash", "a.dfu", "--filter", "name=Dimmer"}, RUNS, ""},
        {{"flash", "a.dfu", "--filter", ""}, 2, "--filter: the filter is empty"},  // not "no devices named"
        {{"scan", "--filter", "nme=Dimmer"}, 2, "--filter: 'nme=Dimmer': nme is no key"},
        {{"flash", "a.dfu", "--all", "--parallel", "64"}, RUNS, ""},
        {{"flash", "a.dfu", "--all", "--parallel", "0"}, 2, "--parallel"},
        {{"flash", "a.dfu", "--all", "--parallel", "65"}, 2, "--parallel"},
        {{"scan", "--parallel", "4"}, 2, "--parallel"},
        {{"identify"}, 2, "no devices named"},
        {{"identify", "--ip", "dimmer"}, 2, "'dimmer'"},
        {{"set-ip", "--all"}, 2, "either --dhcp or --address"},
        {{"set-ip", "--dhcp"}, 2, "no devices named"},
        {{"set-ip", "--all", "--dhcp"}, RUNS, ""},
        {{"set-ip", "--all", "--dhcp", "--address", "10.0.0.1", "--mask", "255.0.0.0"}, 2, "either --dhcp"},
        {{"set-ip", "--all", "--address", "10.77.0.50"}, 2, "--mask"},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.255.255.0"}, RUNS, ""},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.255.255.0", "--gateway", "10.77.0.254"},
         RUNS,
         ""},
        {{"set-ip", "--all", "--address", "0.0.0.0", "--mask", "255.255.255.0"}, 2, "--address: '0.0.0.0'"},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "0.0.0.0"}, 2, "--mask: '0.0.0.0'"},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.0.255.0"}, 2, "--mask: '255.0.255.0'"},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.255.255.0", "--gateway", "gw"}, 2,
         "--gateway: 'gw'"},
        {{"set-mac-serial", "--ip", "10.77.0.10"}, 2, "--serial"},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "0"}, 2, "--serial"},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "65536"}, 2, "--serial"},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "12"}, RUNS, ""},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "12", "--mac-file", "m.txt", "--entry", "Node"},
         RUNS,
         ""},
        {{"set-mac-serial", "--ip", "10.77.0", "--serial", "12"}, 2, "--ip: '10.77.0'"},
        {{"screenshot", "--ip", "10.77.0.10"}, 2, "--output"},
        {{"screenshot", "--output", "s.bmp"}, 2, "--ip"},
        {{"screenshot", "--ip", "10.77.0.10", "--output", "s.bmp"}, RUNS, ""},
        // Exact targets, --expect, --dry-run, --format and "-" as standard output.
        {{"identify", "--mac", "00:50:c2:00:01:0a", "--mac", "00-50-C2-00-01-0B"}, RUNS, ""},
        {{"identify", "--mac", "00:50:c2:00:01"}, 2, "--mac: '00:50:c2:00:01' is not a MAC address"},
        {{"identify", "--mac", "00:50-c2:00:01:0a"}, 2, "--mac: '00:50-c2:00:01:0a'"},
        {{"identify", "--mac", "00:50:c2:00:01:0g"}, 2, "--mac"},
        {{"set-ip", "--serial", "100", "--serial", "0x65", "--dhcp"}, RUNS, ""},
        {{"flash", "a.dfu", "--serial", "65535"}, 2, "--serial: '65535' is not a serial number"},
        {{"flash", "a.dfu", "--serial", "12a"}, 2, "--serial: '12a'"},
        {{"flash", "a.dfu", "--serial", ""}, 2, "--serial: ''"},
        {{"flash", "a.dfu", "--all", "--expect", "3"}, RUNS, ""},
        {{"flash", "a.dfu", "--all", "--expect", "0"}, 2, "--expect"},
        {{"flash", "a.dfu", "--all", "--expect", "some"}, 2, "--expect"},
        {{"scan", "--expect", "2"}, 2, "--expect"},
        {{"flash", "a.dfu", "--all", "--dry-run", "--format", "json"}, RUNS, ""},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "12", "--dry-run"}, RUNS, ""},
        {{"scan", "--dry-run"}, 2, "--dry-run"},
        {{"interfaces", "--format", "json"}, RUNS, ""},
        {{"image", "a.dfu", "--format", "json"}, RUNS, ""},
        {{"image", "a.dfu", "--format", "csv"}, 2, "csv"},
        {{"flash", "a.dfu", "--all", "--report", "-", "--format", "json"}, RUNS, ""},
        {{"flash", "a.dfu", "--all", "--report", ""}, 2, "--report needs a file name"},
        {{"flash", "a.dfu", "--all", "--journal", "-", "--report", "-"}, 2, "both write to standard output"},
        {{"flash", "a.dfu", "--all", "--journal", "-", "--format", "json"}, 2, "both write to standard output"},
        {{"screenshot", "--ip", "10.77.0.10", "--output", "-", "--format", "json"}, 2, "both write to standard output"},
        {{"flash", "a.dfu", "--all", "--progress", "json", "--reboot-timeout", "30"}, RUNS, ""},
        {{"flash", "a.dfu", "--all", "--progress", "xml"}, 2, "--progress"},
        {{"flash", "a.dfu", "--all", "--reboot-timeout", "0"}, 2, "--reboot-timeout"},
        {{"scan", "--verbose"}, RUNS, ""},
    };
    // The checks inside are EXPECTs, so one wrong row does not hide those after it.
    for (const Case& c : cases) {
        // The joined command line serves only as the trace that names the failing row; the row
        // without arguments shows as plain "nfu".
        std::string line;
        for (const std::string& arg : c.args)
            line += " " + arg;
        SCOPED_TRACE("nfu" + line);
        const Parsed parsed = Parse(c.args);
        EXPECT_EQ(parsed.status, c.status);
        // Branches on the expected status, not on the one returned, so that a wrong status also
        // brings up the text that was printed in its place.
        if (c.status == 0) {
            EXPECT_NE(parsed.out.find(c.said), std::string::npos) << parsed.out;
        } else if (c.status == 2) {
            EXPECT_NE(parsed.err.find(c.said), std::string::npos) << parsed.err;
            // A refusal must keep standard output empty, because reports, journals and JSON can be
            // sent there and a reader would take the message for data.
            EXPECT_TRUE(parsed.out.empty()) << parsed.out;
        } else {
            // An accepted command line is parsed in silence on both streams; even a mere warning
            // from the parser would fail here.
            EXPECT_TRUE(parsed.err.empty() && parsed.out.empty()) << parsed.err << parsed.out;
        }
    }
}

TEST(NfuOptionsTest, OptionsReachTheirFields)
{
    // Common options stand on both sides of the command: --rounds and --quiet before flash,
    // --interface after it. All must land in the same options object.
    Parsed flash = Parse({"--rounds", "4", "--quiet", "flash", "fw.dfu", "--ip", "10.77.0.10", "--ip", "10.77.0.11",
                          "--filter", "name=Dimmer", "--keep-going", "--report", "r.json", "--interface", "10.77.0.1",
                          "--parallel", "8"});
    // Stops the test here, since the fields of a refused command line say nothing.
    ASSERT_EQ(flash.status, -1) << flash.err;
    const bxNfuOptions& o = flash.options;
    EXPECT_EQ(o.command, "flash");
    EXPECT_EQ(o.rounds, 4);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.file, "fw.dfu");
    // A repeated option adds to the list in the order given; the second --ip does not replace the
    // first.
    EXPECT_EQ(o.targets.addresses, (std::vector<std::string>{"10.77.0.10", "10.77.0.11"}));
    EXPECT_EQ(o.targets.filter, "name=Dimmer");
    // Naming devices by address or filter must not switch on the choice of all devices.
    EXPECT_FALSE(o.targets.all);
    EXPECT_TRUE(o.keepGoing);
    EXPECT_EQ(o.report, "r.json");
    EXPECT_EQ(o.interfaceAddress, "10.77.0.1");
    EXPECT_EQ(o.parallel, 8);

    // With nothing but the command given, these are the defaults. Changing one changes what
    // existing scripts get, so it should fail here first.
    Parsed scan = Parse({"scan"});
    ASSERT_EQ(scan.status, -1);
    EXPECT_EQ(scan.options.rounds, 10);
    EXPECT_EQ(scan.options.format, "table");
    EXPECT_FALSE(scan.options.quiet);
    EXPECT_EQ(scan.options.parallel, 1);

    Parsed setIp = Parse({"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.255.255.0", "--gateway",
                          "10.77.0.254"});
    ASSERT_EQ(setIp.status, -1);
    EXPECT_TRUE(setIp.options.targets.all);
    EXPECT_EQ(setIp.options.address, "10.77.0.50");
    EXPECT_EQ(setIp.options.mask, "255.255.255.0");
    EXPECT_EQ(setIp.options.gateway, "10.77.0.254");

    // 65535 is the highest number set-mac-serial takes, as the table above refuses 65536. As a
    // device to look for, the same number is refused.
    Parsed mac = Parse({"set-mac-serial", "--ip", "10.77.0.10", "--serial", "65535", "--entry", "Node"});
    ASSERT_EQ(mac.status, -1);
    EXPECT_EQ(mac.options.serial, 65535);
    EXPECT_EQ(mac.options.entry, "Node");
}

TEST(NfuOptionsTest, EveryCommandsHelpListsTheSharedOptions)
{
    // The commands are written out by hand, so a new one is checked only once it is added here.
    for (const char* command : {"interfaces", "scan", "image", "flash", "identify", "set-ip", "set-mac-serial",
                                "screenshot", "journal"}) {
        SCOPED_TRACE(command);
        // Help wins over missing arguments: flash without a file and devices would otherwise end
        // with 2.
        const Parsed parsed = Parse({command, "--help"});
        EXPECT_EQ(parsed.status, 0);
        for (const char* shared : {"--interface", "--rounds", "--quiet", "--verbose", "--target", "--pace"})
            EXPECT_NE(parsed.out.find(shared), std::string::npos) << shared << "\n" << parsed.out;
    }
}

TEST(NfuOptionsTest, TargetsAndSharedOptionsOnEitherSideOfTheCommand)
{
    // --target comes once before the command and once after it, as a block and as a single
    // address. Both must end up in one list, in this order.
    const Parsed parsed = Parse({"--target", "10.20.0.0/24", "--quiet", "identify", "--mac", "00:50:c2:00:01:0a",
                                 "--serial", "0x64", "--target", "10.30.1.255", "--expect", "2", "--dry-run",
                                 "--rounds", "3"});
    ASSERT_EQ(parsed.status, -1) << parsed.err;
    const bxNfuOptions& o = parsed.options;
    EXPECT_EQ(o.scanTargets, (std::vector<std::string>{"10.20.0.0/24", "10.30.1.255"}));
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.rounds, 3);
    // MAC addresses and serial numbers are kept as typed: lower case stays, and 0x64 is not turned
    // into 100. Code that compares them with a device has to convert them first.
    EXPECT_EQ(o.targets.macs, (std::vector<std::string>{"00:50:c2:00:01:0a"}));
    EXPECT_EQ(o.targets.serials, (std::vector<std::string>{"0x64"}));
    EXPECT_EQ(o.targets.expect, 2);
    EXPECT_TRUE(o.dryRun);
}

TEST(NfuOptionsTest, MacAddressesAndSerialNumbers)
{
    const struct {
        const char* text;
        // The one spelling all accepted forms are brought to: upper case with colons. The
        // separators may be colons or dashes, but not both in one address.
        const char* normal;  // null: refused
    } macs[] = {
        {"00:50:c2:00:01:0a", "00:50:C2:00:01:0A"}, {"00-50-C2-00-01-0A", "00:50:C2:00:01:0A"},
        {"aA:bB:cC:dD:eE:fF", "AA:BB:CC:DD:EE:FF"}, {"00:50:c2:00:01", nullptr},
        {"00:50:c2:00:01:0a:", nullptr},            {"00:50-c2:00:01:0a", nullptr},
        {"0050.c200.010a", nullptr},                {"00:50:c2:00:01:0g", nullptr},
        {"", nullptr},
    };
    for (const auto& c : macs) {
        // A marker that no row expects as a result, so a parser that writes before it refuses is
        // caught.
        std::string normal = "unchanged";
        EXPECT_EQ(bxParseNfuMac(c.text, normal), c.normal != nullptr) << c.text;
        EXPECT_EQ(normal, c.normal ? c.normal : "unchanged") << c.text;
    }
    const struct {
        const char* text;
        // An int, so that -1 fits beside the whole 16-bit range. 65534 is the highest number
        // accepted; 65535 is refused in hex too. The texts "-1" and " 1" are there because the C
        // library's number functions would take a sign and leading blanks.
        int serial;  // -1: refused
    } serials[] = {{"0", 0},    {"100", 100},  {"0x64", 100}, {"0X0064", 100}, {"65534", 65534}, {"65535", -1},
                   {"0xFFFF", -1}, {"99999999", -1}, {"-1", -1}, {"12a", -1},     {"0x", -1},        {"", -1},
                   {" 1", -1}};
    for (const auto& c : serials) {
        // 7 is the result of no row, so finding it afterwards proves that a refusal wrote nothing.
        uint16_t serial = 7;
        EXPECT_EQ(bxParseNfuSerial(c.text, serial), c.serial >= 0) << c.text;
        EXPECT_EQ(serial, c.serial >= 0 ? c.serial : 7) << c.text;
    }
}

TEST(NfuOptionsTest, DottedAddresses)
{
    const struct {
        const char* text;
        bool valid;
        uint32_t address;
    } cases[] = {
        {"10.77.0.1", true, 0x0A4D0001},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"192.168.001.020", true, 0xC0A80114},
        {"256.0.0.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1..3.4", false, 0},
        {"1.2.3.", false, 0},
        {".1.2.3", false, 0},
        {"1.2.3.4 ", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.0004", false, 0},
        {"1.2.3.-4", false, 0},
        {"1.2.3.+4", false, 0},
        {"0x0A.1.2.3", false, 0},
        {"1,2,3,4", false, 0},
        {"", false, 0},
        {"localhost", false, 0},
    };
    for (const auto& c : cases) {
        // Must differ from each address in the table, above all from 0, which is itself a valid
        // result.
        uint32_t address = 0xDEADBEEF;
        EXPECT_EQ(bxParseNfuAddress(c.text, address), c.valid) << "'" << c.text << "'";
        EXPECT_EQ(address, c.valid ? c.address : 0xDEADBEEF) << "'" << c.text << "'";
    }
}

}  // namespace
