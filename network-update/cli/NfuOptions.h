// What nfu was asked to do: the command and its options, read from the
// command line (CLI11).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// One exact target as given: --ip A, --mac M or --serial N.
struct bxNfuTarget {
    enum class Kind { Address, Mac, Serial };
    Kind kind = Kind::Address;
    std::string text;  // as given

    bxNfuTarget() = default;
    bxNfuTarget(Kind k, std::string t) : kind(k), text(std::move(t)) {}
    bxNfuTarget(const char* address) : text(address) {}
    bxNfuTarget(std::string address) : text(std::move(address)) {}
    bool operator==(const bxNfuTarget& other) const { return kind == other.kind && text == other.text; }
};

// The devices a command runs on, among those the scan found: the exact
// targets (--ip, --mac, --serial, each repeatable) are a union; --filter
// narrows them, or all devices when no exact target is given.
struct bxNfuTargets {
    bool all = false;
    std::vector<std::string> addresses;  // --ip, as given
    std::vector<std::string> macs;       // --mac, as given (aa:bb:cc:dd:ee:ff or aa-bb-..., any case)
    std::vector<std::string> serials;    // --serial, as given (decimal or 0x)
    std::string filter;                  // --filter, read strictly (NfuFilter.h) over nfu's keys
    bool filterGiven = false;            // --filter, also with an empty text (refused)
    int expect = -1;                     // --expect N: fewer targeted devices end nfu with nothing sent

    bool Filtered() const { return filterGiven || !filter.empty(); }
    bool Exact() const { return !addresses.empty() || !macs.empty() || !serials.empty(); }
    bool Given() const { return all || Exact() || Filtered(); }
};

struct bxNfuOptions {
    std::string command;  // interfaces, scan, image, flash, identify, set-ip, set-mac-serial, screenshot, journal

    // Common to all commands (before or after the command's name).
    std::string interfaceAddress;  // --interface: bind to this interface's address
    int rounds = 10;               // --rounds: scan rounds, 100 ms apart
    bool quiet = false;            // --quiet: no progress and no messages on standard error
    bool verbose = false;          // --verbose: also the toolkit's and the endpoint's own log lines
    std::vector<std::string> scanTargets;  // --target: swept by unicast besides the broadcasts
    int pace = 2000;               // --pace: datagrams a second of a sweep

    std::string format = "table";  // table or json (scan, journal: also csv)
    bool dryRun = false;           // flash, identify, set-ip, set-mac-serial: the plan, nothing sent but the scan
    std::string file;              // image, flash: the firmware image
    bxNfuTargets targets;          // flash, identify, set-ip (and the scan's --filter)
    bool keepGoing = false;        // flash: go on after a failure
    std::string report;            // flash: write the summary as JSON here ("-": standard output)
    int parallel = 1;              // flash: devices updated at once
    std::string expectFirmware;    // flash: the firmware text the devices should report afterwards
    std::string journal;           // flash, journal: the journal file (default: the user's; "-": standard output / input)
    std::string progress = "auto"; // flash: auto (live on a terminal, else plain lines), plain or json
    int rebootTimeout = 120;       // flash: seconds to wait for a device to report after its finish

    std::string since;             // journal: records from this date or time on (UTC)
    std::string device;            // journal: the records of the device with this MAC, serial or address

    bool dhcp = false;             // set-ip
    bool yes = false;              // set-ip: also what takes a device behind a router out of reach
    std::string address, mask, gateway;

    std::string ip;                // set-mac-serial, screenshot: the device's address
    long serial = -1;              // set-mac-serial
    std::string macFile;           // set-mac-serial: else the file the window remembers
    std::string entry;             // set-mac-serial: a generic entry's name
    std::string output;            // screenshot: the BMP file to write ("-": standard output)

    // Whether something other than the results (a file given as "-")
    // takes standard output.
    bool ReportToStdout() const { return report == "-"; }
    bool JournalToStdout() const { return command == "flash" && journal == "-"; }
};

// Reads the arguments. Returns -1 when the command is to run, else the exit
// status nfu ends with: 0 after --help or --version (printed to `out`), 2
// after bad usage (explained on `err`).
int bxParseNfuOptions(int argc, char** argv, bxNfuOptions& options, std::ostream& out, std::ostream& err);

// "nfu 1.5"
const char* bxNfuProgramVersion();

// A dotted IPv4 address as nfu accepts it: four decimal numbers 0-255; host
// order. False for anything else.
bool bxParseNfuAddress(const std::string& text, uint32_t& address);
// A MAC address: six pairs of hexadecimal digits, any case, separated by
// ':' or '-' (one kind throughout); `normal` gets "00:50:C2:00:01:0A", the
// form devices are listed in. False for anything else.
bool bxParseNfuMac(const std::string& text, std::string& normal);
// A serial number as --serial takes it: decimal or 0x hexadecimal, 0 to
// 65534 (65535 is a device without serial number). False for anything else.
bool bxParseNfuSerial(const std::string& text, uint16_t& serial);
