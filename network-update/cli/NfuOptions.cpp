/*
 * Turns nfu's arguments into a filled bxNfuOptions, or into an exit status and a message.
 * bxParseNfuOptions declares one CLI11 subcommand per command and binds the options to fields of a
 * single object; several subcommands share a field, which works because exactly one of them may be
 * given. After the parse it joins the --target lists, notes the command, refuses empty texts and
 * leaves the rules that span several options to CheckCombinations. The parsers for addresses, MAC
 * addresses and serial numbers serve those checks and callers elsewhere; they write their result
 * only on success.
 */
#include "cli/NfuOptions.h"

#include "NfuVersion.h"
#include "cli/NfuFilter.h"
#include "common/endpoint/ScanTarget.h"
#include "common/support/UpdateRecord.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace {

const char* const VERSION = "nfu " NFU_VERSION;

// CLI11 keeps references to the fields and fills them during the parse, so `targets` must live
// until then. The texts are stored as given; CheckCombinations tests whether they can be read.
void AddTargets(CLI::App* command, bxNfuTargets& targets)
{
    command->add_flag("--all", targets.all, "every device the scan finds");
    command->add_option("--ip", targets.addresses, "the device at this address (repeatable)")->type_name("A");
    command->add_option("--mac", targets.macs, "the device with this MAC address, aa:bb:cc:dd:ee:ff (repeatable)")
        ->type_name("M");
    command->add_option("--serial", targets.serials, "the device with this serial number (repeatable)")
        ->type_name("N");
    command->add_option("--filter", targets.filter,
                        "devices that pass this filter (e.g. \"name=Dimmer, firmware!=2.4\"); with --ip, --mac or "
                        "--serial only those of them")
        ->type_name("EXPR");
    // The range starts at 1, so the field's default of -1 remains recognizable as "not given".
    command->add_option("--expect", targets.expect,
                        "fewer devices targeted than N: exit status 1 and nothing sent")
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
}

void AddFormat(CLI::App* command, std::string& format, bool csv)
{
    // The commands share one format field, so each one's set of allowed words is what keeps csv
    // away from commands that have no CSV output.
    if (csv)
        command->add_option("--format", format, "table, json or csv")->check(CLI::IsMember({"table", "json", "csv"}));
    else
        command->add_option("--format", format, "table or json")->check(CLI::IsMember({"table", "json"}));
}

void AddDryRun(CLI::App* command, bool& dryRun)
{
    command->add_flag("--dry-run", dryRun,
                      "scan and print what would be done to which device; send nothing else");
}

// The options every command takes, before or after its name. Each command
// lists them in its --help; a repeatable one collects into `targets`, one
// list per command, joined after the parse.
void AddShared(CLI::App* command, bxNfuOptions& o, std::vector<std::string>& targets)
{
    // These fields are bound once for the program and once for each command, so an option sets the
    // same field wherever it stands.
    command->add_option("--interface", o.interfaceAddress, "use the network interface with this IPv4 address")
        ->type_name("ADDR");
    command->add_option("--rounds", o.rounds, "scan rounds, 100 ms apart (default 10)")
        ->check(CLI::Range(1, 100))
        ->type_name("N");
    command->add_flag("--quiet", o.quiet, "no progress and no messages on standard error, only results and errors");
    command->add_flag("--verbose", o.verbose, "also the program's debug lines on standard error");
    // Unlike the single values, each place has a list of its own: with "--target A scan --target
    // B", A lands in the program's list and B in that of scan, and neither replaces the other.
    command->add_option("--target", targets,
                        "also ask devices behind a router: an address (a directed broadcast such as 10.20.3.255), a "
                        "range 10.20.3.10-10.20.3.99 or a block 10.20.0.0/22, swept by unicast (repeatable; 65536 "
                        "addresses at most)")
        ->type_name("RANGE");
    command->add_option("--pace", o.pace, "datagrams a second of a sweep of the targets (default 2000)")
        ->check(CLI::Range(1, 100000))
        ->type_name("N");
}

// Ones from the top, then zeros: 255.255.255.0, not 255.0.255.0 (nor 0.0.0.0).
bool IsNetworkMask(uint32_t mask)
{
    const uint32_t hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

// Checks that CLI11 leaves to the program; an empty text when all is well.
std::string CheckCombinations(const bxNfuOptions& o)
{
    // Before anything else: an empty --filter is no missing target.
    std::string filterError;
    // The filter object is only there to test the text and is dropped again; the options keep the
    // text itself.
    if (o.targets.Filtered() && !bxNfuFilter().Parse(o.targets.filter, filterError))
        return "--filter: " + filterError;
    // scan takes a --filter too but is not in this list: without one it lists all devices.
    const bool targeted = o.command == "flash" || o.command == "identify" || o.command == "set-ip";
    if (targeted && !o.targets.Given())
        return "no devices named: give --all, --ip A, --mac M, --serial N or --filter EXPR";
    // Scratch space: most checks want only the parser's yes or no. The set-ip checks below also
    // look at the value just read.
    uint32_t address = 0;
    for (const std::string& ip : o.targets.addresses)
        if (!bxParseNfuAddress(ip, address))
            return "--ip: '" + ip + "' is not an IPv4 address";
    std::string mac;
    for (const std::string& text : o.targets.macs)
        if (!bxParseNfuMac(text, mac))
            return "--mac: '" + text + "' is not a MAC address (aa:bb:cc:dd:ee:ff or aa-bb-cc-dd-ee-ff)";
    uint16_t serial = 0;
    for (const std::string& text : o.targets.serials)
        if (!bxParseNfuSerial(text, serial))
            return "--serial: '" + text + "' is not a serial number (0 to 65534, decimal or 0x)";
    std::vector<wxString> targets;
    for (const std::string& target : o.scanTargets)
        targets.push_back(wxString::FromUTF8(target.c_str()));
    wxString targetError;
    // Also a trial on a temporary object, with the targets from before and after the command's
    // name already joined.
    if (!bxScanTargets().Assign(targets, targetError))
        return "--target: " + bxUtf8(targetError);
    if (!o.interfaceAddress.empty() && !bxParseNfuAddress(o.interfaceAddress, address))
        return "--interface: '" + o.interfaceAddress + "' is not an IPv4 address";
    if ((o.command == "set-mac-serial" || o.command == "screenshot") && !bxParseNfuAddress(o.ip, address))
        return "--ip: '" + o.ip + "' is not an IPv4 address";
    if (o.command == "set-ip") {
        // True when both are given (true == true) or neither is (false == false); exactly one of
        // them passes.
        if (o.dhcp == !o.address.empty())
            return "set-ip needs either --dhcp or --address A --mask M";
        if (!o.dhcp) {
            if (!bxParseNfuAddress(o.address, address) || address == 0)
                return "--address: '" + o.address + "' is not a usable IPv4 address";
            // The order matters: IsNetworkMask looks at `address`, which holds the mask only after
            // the parser has succeeded.
            if (o.mask.empty() || !bxParseNfuAddress(o.mask, address) || !IsNetworkMask(address))
                return "--mask: '" + o.mask + "' is not a usable network mask";
            // An empty gateway is allowed and means none.
            if (!o.gateway.empty() && !bxParseNfuAddress(o.gateway, address))
                return "--gateway: '" + o.gateway + "' is not an IPv4 address";
        }
    }
    int64_t since = 0;
    if (o.command == "journal" && !o.since.empty() && !bxParseUtc(o.since, since))
        return "--since: '" + o.since + "' is no date (2026-12-17) or UTC time (2026-12-17T08:00:00Z)";
    // Standard output carries one thing that a script can read whole.
    if (o.command == "screenshot" && o.output == "-" && o.format == "json")
        return "--output - and --format json would both write to standard output: give one of them";
    // JournalToStdout holds only for flash. For the journal command "-" means standard input, so
    // --format json may go with it.
    if (o.JournalToStdout() && (o.ReportToStdout() || o.format == "json"))
        return "--journal - and " + std::string(o.ReportToStdout() ? "--report -" : "--format json") +
               " would both write to standard output: give one of them";
    return std::string();
}

// A hexadecimal digit's value, or -1.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

const char* bxNfuProgramVersion() { return VERSION; }

bool bxParseNfuAddress(const std::string& text, uint32_t& address)
{
    uint32_t result = 0;
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return false;
            ++at;
        }
        const size_t start = at;
        unsigned value = 0;
        // Stops after three digits, so `value` is at most 999 and cannot overflow. A fourth digit
        // stays unread and fails the test for the dot or for the end of the text. Leading zeros
        // are decimal: 010 is 10.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + unsigned(text[at++] - '0');
        if (at == start || value > 255)
            return false;
        result = result << 8 | value;
    }
    // Whatever follows the fourth number, even a space, makes the text invalid.
    if (at != text.size())
        return false;
    address = result;
    return true;
}

bool bxParseNfuMac(const std::string& text, std::string& normal)
{
    // Six pairs and five separators make 17 characters. With the length settled here, the fixed
    // indexes below, up to 16, all exist.
    if (text.size() != 17)
        return false;
    const char separator = text[2];
    if (separator != ':' && separator != '-')
        return false;
    static const char* const DIGITS = "0123456789ABCDEF";
    std::string result;
    for (size_t part = 0; part < 6; ++part) {
        // Pair `part` starts at three times its number, with its separator just before it: pair 2
        // has its digits at 6 and 7 and the separator at 5. Comparing with text[2] refuses a
        // mixture of ':' and '-'.
        const size_t at = part * 3;
        if (part > 0 && text[at - 1] != separator)
            return false;
        const int high = HexDigit(text[at]), low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return false;
        if (part > 0)
            result += ':';
        result += DIGITS[high];
        result += DIGITS[low];
    }
    normal = result;
    return true;
}

bool bxParseNfuSerial(const std::string& text, uint16_t& serial)
{
    // "0x" alone is too short to count as hexadecimal; it is read as decimal and fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t first = hex ? 2 : 0;
    // Refuses an empty text and limits the digits to eight, so that even 0xFFFFFFFF fits an
    // unsigned long of 32 bits and the sum below cannot wrap.
    if (text.size() <= first || text.size() - first > 8)
        return false;
    unsigned long value = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const int digit = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + unsigned(digit);
    }
    // 0xFFFF itself is refused, as it marks a device without serial number. What remains fits the
    // 16 bits of the cast.
    if (value >= 0xFFFF)
        return false;
    serial = uint16_t(value);
    return true;
}

int bxParseNfuOptions(int argc, char** argv, bxNfuOptions& o, std::ostream& out, std::ostream& err)
{
    CLI::App app("nfu: finds, flashes and configures the lighting-network devices of the local network, "
                 "without a window.",
                 "nfu");
    app.set_version_flag("--version", VERSION);
    // Exactly one command: get_subcommands().front() after the parse relies on it.
    app.require_subcommand(1, 1);
    // Lets an option that a command does not know go up to the program. CLI11 hands this setting
    // to subcommands as they are created, so it must come before the first of them.
    app.fallthrough();
    // One list of --target per place it may stand; joined after the parse.
    std::vector<std::vector<std::string>> targetLists(10);
    // The ten lists are one for the program and one for each of the nine commands, handed out in
    // order of creation. The index is not checked, so a further command needs a larger count
    // above. The outer vector must not grow once lists are bound, since CLI11 holds references to
    // its elements.
    size_t lists = 0;
    AddShared(&app, o, targetLists[lists++]);
    auto command = [&](const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        AddShared(sub, o, targetLists[lists++]);
        return sub;
    };

    CLI::App* interfaces = command("interfaces", "the usable network interfaces: name, address, mask, broadcast");
    AddFormat(interfaces, o.format, false);

    CLI::App* scan = command("scan", "finds the devices and lists them, in address order");
    // scan gets just this one option in place of AddTargets, but fills the same field, so the
    // filter is checked like that of the other commands.
    scan->add_option("--filter", o.targets.filter, "only the devices that pass this filter")->type_name("EXPR");
    AddFormat(scan, o.format, true);

    CLI::App* image = command("image", "describes a firmware image file");
    image->add_option("FILE", o.file, "the image (plain or scrambled)")->required();
    AddFormat(image, o.format, false);

    CLI::App* flash = command("flash", "updates the firmware of devices, one after the other or K at once");
    flash->add_option("FILE", o.file, "the image (plain or scrambled)")->required();
    AddTargets(flash, o.targets);
    AddDryRun(flash, o.dryRun);
    AddFormat(flash, o.format, false);
    flash->add_flag("--keep-going", o.keepGoing, "go on with the next device after a failure");
    flash->add_option("--report", o.report, "also write the summary as JSON to this file (-: standard output)")
        ->type_name("FILE.json");
    flash->add_option("--parallel", o.parallel, "devices updated at once (1 to 64, default 1)")
        ->check(CLI::Range(1, 64))
        ->type_name("K");
    flash->add_option("--expect-firmware", o.expectFirmware,
                      "the firmware the devices report after the update: devices that already report it are left "
                      "alone (current), one that reports another afterwards has failed (mismatch)")
        ->type_name("TEXT");
    flash->add_option("--journal", o.journal,
                      "the update journal to append to (default: the user's; -: its lines to standard output "
                      "instead of the table)")
        ->type_name("FILE");
    flash->add_option("--progress", o.progress,
                      "auto (live lines on a terminal, else a line per phase and every 10 %), plain, or json "
                      "(one JSON object per event and line on standard error)")
        ->check(CLI::IsMember({"auto", "plain", "json"}));
    flash->add_option("--reboot-timeout", o.rebootTimeout,
                      "seconds to wait for a device to report again after its update (default 120)")
        ->check(CLI::Range(1, 3600))
        ->type_name("S");

    CLI::App* journal = command("journal", "prints the update journal: what each device got, and when");
    journal->add_option("--since", o.since, "records from this UTC date or time on (2026-12-17, 2026-12-17T08:00:00Z)")
        ->type_name("DATE");
    journal->add_option("--device", o.device, "the records of one device, by MAC address, serial number or address")
        ->type_name("MAC|SERIAL|ADDRESS");
    AddFormat(journal, o.format, true);
    journal->add_option("--journal", o.journal, "the journal file (default: the user's; -: standard input)")
        ->type_name("FILE");

    CLI::App* identify = command("identify", "makes devices identify themselves for five seconds");
    AddTargets(identify, o.targets);
    AddDryRun(identify, o.dryRun);
    AddFormat(identify, o.format, false);

    CLI::App* setIp = command("set-ip", "sets the IPv4 configuration of devices and scans again");
    AddTargets(setIp, o.targets);
    AddDryRun(setIp, o.dryRun);
    AddFormat(setIp, o.format, false);
    // CLI11 knows nothing of how --dhcp and --address exclude each other; CheckCombinations
    // decides that after the parse.
    setIp->add_flag("--dhcp", o.dhcp, "dynamic addressing");
    setIp->add_option("--address", o.address, "static address of the first device; the next get the next ones")
        ->type_name("A");
    setIp->add_option("--mask", o.mask, "network mask")->type_name("M");
    setIp->add_option("--gateway", o.gateway, "gateway (default none)")->type_name("G");
    setIp->add_flag("--yes", o.yes,
                    "send also when a device found through --target would be out of reach afterwards (DHCP, or "
                    "another subnet)");

    CLI::App* setMac = command("set-mac-serial", "gives one device a MAC address and serial number");
    setMac->add_option("--ip", o.ip, "the device's address")->required()->type_name("A");
    // Here --serial is the number to give the device, stored in o.serial. The --serial of
    // AddTargets picks devices and is kept as text.
    setMac->add_option("--serial", o.serial, "the serial number (1 to 65535)")
        ->required()
        ->check(CLI::Range(1, 65535))
        ->type_name("N");
    setMac->add_option("--mac-file", o.macFile, "the macaddress.txt file (default: the one the window remembers)")
        ->type_name("FILE");
    setMac->add_option("--entry", o.entry, "a generic entry of the file, by name")->type_name("NAME");
    AddDryRun(setMac, o.dryRun);
    AddFormat(setMac, o.format, false);

    CLI::App* screenshot = command("screenshot", "saves a picture of a device's display as BMP");
    screenshot->add_option("--ip", o.ip, "the device's address")->required()->type_name("A");
    screenshot->add_option("--output", o.output, "the BMP file to write (-: standard output)")
        ->required()
        ->type_name("FILE.bmp");
    AddFormat(screenshot, o.format, false);

    try {
        // --help and --version also leave by an exception, CLI::Success. It derives from
        // CLI::ParseError, so its handler has to stand first, or they would end as bad usage.
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done, out, err);
    } catch (const CLI::ParseError& error) {
        // A word that is no command leaves CLI11 saying only that a command
        // is required: name the word instead.
        const std::vector<std::string> extra = app.remaining();
        // Holds when no command was recognized and the first leftover does not begin with a dash:
        // "nfu flahs x.bin" names flahs. A leftover such as --foo goes to CLI11's own message
        // below.
        if (app.get_subcommands().empty() && !extra.empty() && extra.front().rfind("-", 0) != 0) {
            err << "nfu: '" << extra.front() << "' is no command of nfu; the commands are interfaces, scan, image, "
                << "flash, identify, set-ip, set-mac-serial, screenshot and journal (see nfu --help)\n";
            return 2;
        }
        // Called for its message only. CLI11 has a different status for each kind of error; nfu
        // returns 2 for all of them.
        app.exit(error, out, err);
        return 2;
    }
    // The program's list comes first, then those of the commands, of which only the chosen one can
    // hold anything.
    for (size_t i = 0; i < lists; ++i)
        o.scanTargets.insert(o.scanTargets.end(), targetLists[i].begin(), targetLists[i].end());
    CLI::App* chosen = app.get_subcommands().front();
    o.command = chosen->get_name();
    // Null for commands without a --filter. Counting its uses tells an empty filter from none at
    // all, and has to happen before CheckCombinations asks Filtered().
    if (const CLI::Option* filter = chosen->get_option_no_throw("--filter"))
        o.targets.filterGiven = filter->count() > 0;
    // An empty text (a script's variable left unset) would check nothing.
    if (flash->count("--expect-firmware") > 0 && o.expectFirmware.empty()) {
        err << "nfu: --expect-firmware needs the firmware text the devices report after the update\n";
        return 2;
    }
    // ShownEntries takes an empty device as no restriction, so an empty text would list the
    // records of all devices.
    if (journal->count("--device") > 0 && o.device.empty()) {
        err << "nfu: --device needs a MAC address, serial number or address\n";
        return 2;
    }
    // Looked up by name in the chosen command, as --journal belongs to both flash and journal;
    // names the command lacks give null and are skipped.
    for (const char* name : {"--report", "--journal", "--output"})
        if (const CLI::Option* option = chosen->get_option_no_throw(name))
            if (option->count() > 0 && option->as<std::string>().empty()) {
                err << "nfu: " << name << " needs a file name (- for standard output)\n";
                return 2;
            }
    // Comes last because it reads the command, the joined targets and filterGiven, all set above.
    const std::string wrong = CheckCombinations(o);
    if (!wrong.empty()) {
        err << "nfu: " << wrong << "\n";
        return 2;
    }
    return -1;
}
