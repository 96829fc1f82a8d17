// What nfu was asked to do: the command and its options, read from the
// command line (CLI11).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The devices a command runs on, among those the scan found.
struct bxNfuTargets {
    bool all = false;
    std::vector<std::string> addresses;  // --ip, as given
    std::string filter;                  // --filter, read strictly (NfuFilter.h) over nfu's keys
    bool filterGiven = false;            // --filter, also with an empty text (refused)

    bool Filtered() const { return filterGiven || !filter.empty(); }
    bool Given() const { return all || !addresses.empty() || Filtered(); }
};

struct bxNfuOptions {
    std::string command;  // interfaces, scan, image, flash, identify, set-ip, set-mac-serial, screenshot, journal

    // Common to all commands.
    std::string interfaceAddress;  // --interface: bind to this interface's address
    int rounds = 10;               // --rounds: scan rounds, 100 ms apart
    bool quiet = false;            // --quiet: no progress and no messages on standard error
    std::vector<std::string> scanTargets;  // --target: swept by unicast besides the broadcasts
    int pace = 2000;               // --pace: datagrams a second of a sweep

    std::string format = "table";  // scan, journal: table, json or csv
    std::string file;              // image, flash: the firmware image
    bxNfuTargets targets;          // flash, identify, set-ip (and the scan's --filter)
    bool keepGoing = false;        // flash: go on after a failure
    std::string report;            // flash: write the summary as JSON here
    int parallel = 1;              // flash: devices updated at once
    std::string expectFirmware;    // flash: the firmware text the devices should report afterwards
    std::string journal;           // flash, journal: the journal file (default: the user's)

    std::string since;             // journal: records from this date or time on (UTC)
    std::string device;            // journal: the records of the device with this MAC, serial or address

    bool dhcp = false;             // set-ip
    bool yes = false;              // set-ip: also what takes a device behind a router out of reach
    std::string address, mask, gateway;

    std::string ip;                // set-mac-serial, screenshot: the device's address
    long serial = -1;              // set-mac-serial
    std::string macFile;           // set-mac-serial: else the file the window remembers
    std::string entry;             // set-mac-serial: a generic entry's name
    std::string output;            // screenshot: the BMP file to write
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
