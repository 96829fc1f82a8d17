#include "cli/NfuOptions.h"

#include "NfuVersion.h"
#include "cli/NfuFilter.h"
#include "common/endpoint/ScanTarget.h"
#include "common/support/UpdateRecord.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace {

const char* const VERSION = "nfu " NFU_VERSION;

void AddTargets(CLI::App* command, bxNfuTargets& targets)
{
    command->add_flag("--all", targets.all, "every device the scan finds");
    command->add_option("--ip", targets.addresses, "the device at this address (repeatable)")->type_name("A");
    command->add_option("--filter", targets.filter, "devices that pass this filter (e.g. \"name=Dimmer, firmware!=2.4\")")
        ->type_name("EXPR");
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
    if (o.targets.Filtered() && !bxNfuFilter().Parse(o.targets.filter, filterError))
        return "--filter: " + filterError;
    const bool targeted = o.command == "flash" || o.command == "identify" || o.command == "set-ip";
    if (targeted && !o.targets.Given())
        return "no devices named: give --all, --ip A or --filter EXPR";
    uint32_t address = 0;
    for (const std::string& ip : o.targets.addresses)
        if (!bxParseNfuAddress(ip, address))
            return "--ip: '" + ip + "' is not an IPv4 address";
    std::vector<wxString> targets;
    for (const std::string& target : o.scanTargets)
        targets.push_back(wxString::FromUTF8(target.c_str()));
    wxString targetError;
    if (!bxScanTargets().Assign(targets, targetError))
        return "--target: " + bxUtf8(targetError);
    if (!o.interfaceAddress.empty() && !bxParseNfuAddress(o.interfaceAddress, address))
        return "--interface: '" + o.interfaceAddress + "' is not an IPv4 address";
    if ((o.command == "set-mac-serial" || o.command == "screenshot") && !bxParseNfuAddress(o.ip, address))
        return "--ip: '" + o.ip + "' is not an IPv4 address";
    if (o.command == "set-ip") {
        if (o.dhcp == !o.address.empty())
            return "set-ip needs either --dhcp or --address A --mask M";
        if (!o.dhcp) {
            if (!bxParseNfuAddress(o.address, address) || address == 0)
                return "--address: '" + o.address + "' is not a usable IPv4 address";
            if (o.mask.empty() || !bxParseNfuAddress(o.mask, address) || !IsNetworkMask(address))
                return "--mask: '" + o.mask + "' is not a usable network mask";
            if (!o.gateway.empty() && !bxParseNfuAddress(o.gateway, address))
                return "--gateway: '" + o.gateway + "' is not an IPv4 address";
        }
    }
    int64_t since = 0;
    if (o.command == "journal" && !o.since.empty() && !bxParseUtc(o.since, since))
        return "--since: '" + o.since + "' is no date (2026-12-17) or UTC time (2026-12-17T08:00:00Z)";
    return std::string();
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
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + unsigned(text[at++] - '0');
        if (at == start || value > 255)
            return false;
        result = result << 8 | value;
    }
    if (at != text.size())
        return false;
    address = result;
    return true;
}

int bxParseNfuOptions(int argc, char** argv, bxNfuOptions& o, std::ostream& out, std::ostream& err)
{
    CLI::App app("nfu: finds, flashes and configures the lighting-network devices of the local network, "
                 "without a window.",
                 "nfu");
    app.set_version_flag("--version", VERSION);
    app.require_subcommand(1, 1);
    app.fallthrough();
    app.add_option("--interface", o.interfaceAddress, "use the network interface with this IPv4 address")
        ->type_name("ADDR");
    app.add_option("--rounds", o.rounds, "scan rounds, 100 ms apart")->check(CLI::Range(1, 100))->type_name("N");
    app.add_flag("--quiet", o.quiet, "no progress and no messages on standard error, only results and errors");
    app.add_option("--target", o.scanTargets,
                   "also ask devices behind a router: an address (a directed broadcast such as 10.20.3.255), a "
                   "range 10.20.3.10-10.20.3.99 or a block 10.20.0.0/22, swept by unicast (repeatable; 65536 "
                   "addresses at most)")
        ->type_name("RANGE");
    app.add_option("--pace", o.pace, "datagrams a second of a sweep of the targets (default 2000)")
        ->check(CLI::Range(1, 100000))
        ->type_name("N");

    app.add_subcommand("interfaces", "the usable network interfaces: name, address, mask, broadcast");

    CLI::App* scan = app.add_subcommand("scan", "finds the devices and lists them");
    scan->add_option("--filter", o.targets.filter, "only the devices that pass this filter")->type_name("EXPR");
    scan->add_option("--format", o.format, "table, json or csv")->check(CLI::IsMember({"table", "json", "csv"}));

    CLI::App* image = app.add_subcommand("image", "describes a firmware image file");
    image->add_option("FILE", o.file, "the image (plain or scrambled)")->required();

    CLI::App* flash = app.add_subcommand("flash", "updates the firmware of devices, one after the other or K at once");
    flash->add_option("FILE", o.file, "the image (plain or scrambled)")->required();
    AddTargets(flash, o.targets);
    flash->add_flag("--keep-going", o.keepGoing, "go on with the next device after a failure");
    flash->add_option("--report", o.report, "also write the summary as JSON to this file")->type_name("FILE.json");
    flash->add_option("--parallel", o.parallel, "devices updated at once (1 to 64, default 1)")
        ->check(CLI::Range(1, 64))
        ->type_name("K");
    flash->add_option("--expect-firmware", o.expectFirmware,
                      "the firmware the devices report after the update: devices that already report it are left "
                      "alone (current), one that reports another afterwards has failed (mismatch)")
        ->type_name("TEXT");
    flash->add_option("--journal", o.journal, "the update journal to append to (default: the user's)")
        ->type_name("FILE");

    CLI::App* journal = app.add_subcommand("journal", "prints the update journal: what each device got, and when");
    journal->add_option("--since", o.since, "records from this UTC date or time on (2026-12-17, 2026-12-17T08:00:00Z)")
        ->type_name("DATE");
    journal->add_option("--device", o.device, "the records of one device, by MAC address, serial number or address")
        ->type_name("MAC|SERIAL|ADDRESS");
    journal->add_option("--format", o.format, "table, json or csv")->check(CLI::IsMember({"table", "json", "csv"}));
    journal->add_option("--journal", o.journal, "the journal file (default: the user's)")->type_name("FILE");

    CLI::App* identify = app.add_subcommand("identify", "makes devices identify themselves for five seconds");
    AddTargets(identify, o.targets);

    CLI::App* setIp = app.add_subcommand("set-ip", "sets the IPv4 configuration of devices and scans again");
    AddTargets(setIp, o.targets);
    setIp->add_flag("--dhcp", o.dhcp, "dynamic addressing");
    setIp->add_option("--address", o.address, "static address of the first device; the next get the next ones")
        ->type_name("A");
    setIp->add_option("--mask", o.mask, "network mask")->type_name("M");
    setIp->add_option("--gateway", o.gateway, "gateway (default none)")->type_name("G");
    setIp->add_flag("--yes", o.yes,
                    "send also when a device found through --target would be out of reach afterwards (DHCP, or "
                    "another subnet)");

    CLI::App* setMac = app.add_subcommand("set-mac-serial", "gives one device a MAC address and serial number");
    setMac->add_option("--ip", o.ip, "the device's address")->required()->type_name("A");
    setMac->add_option("--serial", o.serial, "the serial number (1 to 65535)")
        ->required()
        ->check(CLI::Range(1, 65535))
        ->type_name("N");
    setMac->add_option("--mac-file", o.macFile, "the macaddress.txt file (default: the one the window remembers)")
        ->type_name("FILE");
    setMac->add_option("--entry", o.entry, "a generic entry of the file, by name")->type_name("NAME");

    CLI::App* screenshot = app.add_subcommand("screenshot", "saves a picture of a device's display as BMP");
    screenshot->add_option("--ip", o.ip, "the device's address")->required()->type_name("A");
    screenshot->add_option("--output", o.output, "the BMP file to write")->required()->type_name("FILE.bmp");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done, out, err);
    } catch (const CLI::ParseError& error) {
        // A word that is no command leaves CLI11 saying only that a command
        // is required: name the word instead.
        const std::vector<std::string> extra = app.remaining();
        if (app.get_subcommands().empty() && !extra.empty() && extra.front().rfind("-", 0) != 0) {
            err << "nfu: '" << extra.front() << "' is no command of nfu; the commands are interfaces, scan, image, "
                << "flash, identify, set-ip, set-mac-serial, screenshot and journal (see nfu --help)\n";
            return 2;
        }
        app.exit(error, out, err);
        return 2;
    }
    o.command = app.get_subcommands().front()->get_name();
    if (const CLI::Option* filter = app.get_subcommands().front()->get_option_no_throw("--filter"))
        o.targets.filterGiven = filter->count() > 0;
    // An empty text (a script's variable left unset) would check nothing.
    if (flash->count("--expect-firmware") > 0 && o.expectFirmware.empty()) {
        err << "nfu: --expect-firmware needs the firmware text the devices report after the update\n";
        return 2;
    }
    if (journal->count("--device") > 0 && o.device.empty()) {
        err << "nfu: --device needs a MAC address, serial number or address\n";
        return 2;
    }
    const std::string wrong = CheckCombinations(o);
    if (!wrong.empty()) {
        err << "nfu: " << wrong << "\n";
        return 2;
    }
    return -1;
}
