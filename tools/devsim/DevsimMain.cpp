// devsim: simulated devices of the update protocol for a lab network.
#include "devsim/DeviceSettings.h"
#include "devsim/Simulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A signal handler gets no context argument, so it finds the simulator here. Null before the
// simulator exists and after Run has returned; a signal then does nothing.
devsim::Simulator* g_Simulator = nullptr;

// Serves SIGINT, SIGTERM and SIGALRM alike, so the end of --duration stops the run just as an
// interrupt does. RequestStop runs in signal context here and must keep to what a handler may do.
void OnSignal(int)
{
    if (g_Simulator) g_Simulator->RequestStop();
}

// Kept by hand: a key added to SetDeviceKey, SetFault or Parse does not show up in --help until it
// is added here.
const char kUsage[] =
    "usage: devsim [options] [device settings]\n"
    "Simulates devices of the update protocol (UDP port 6464). Run it inside a lab network\n"
    "namespace (scripts/lab); it refuses to run in the machine's own one.\n"
    "\n"
    "  --config FILE          devices from a file ([device] sections; see the README)\n"
    "  --count N              N devices from the settings given as flags (address, serial and\n"
    "                         MAC counted up); --address alone gives one device\n"
    "  --netns NAME           enter this network namespace (under /run/netns) first\n"
    "  --port N               listen on this port, and answer to it (default 6464)\n"
    "  --log FILE             write the log there (default: standard output; - too)\n"
    "  --log-level LEVEL      datagrams (default), events or none\n"
    "  --seed N               seed for loss and jitter (default 1)\n"
    "  --duration SECONDS     stop after this long (default: until interrupted)\n"
    "  --lenient              replies go to the sender's port rather than 6464, a finish repeated\n"
    "                         after the reboot is acknowledged again, a write block may carry a\n"
    "                         length below 256 and anything after its data (default: strict, as\n"
    "                         real devices)\n"
    "  --list                 print the devices and exit\n"
    "\n"
    "Device settings (also the keys of the config file; flags before --config apply to its devices):\n"
    "  --name TEXT --firmware TEXT --no-firmware --firmware-prefix BOOL --next-firmware TEXT\n"
    "  --serial N --platform N --mac XX:XX:XX:XX:XX:XX --address A.B.C.D --prefix N\n"
    "  --static-address A.B.C.D --static-mask A.B.C.D --gateway A.B.C.D --interface NAME\n"
    "  --screen WxH --erase-ack 0x0141|0x0142 --write-ack 0x0251|0x0252 --mac-answer ok|failed\n"
    "Faults:\n"
    "  --loss OPCODE:P[,...]   (all:P for every opcode)   --delay MS | OPCODE:MS[,...]\n"
    "  --jitter MS | OPCODE:MS[,...]   (a random 0..MS more per reply, or per reply of that opcode)\n"
    "  --duplicate OPCODE[,...]|acks   --silent PHASE[,...]|reboot\n"
    "  --erase-ms MS   --reboot-ms MS (-1: never back)   --wrong-platform N   --no-finish-ack\n"
    "  --late-ack BLOCK[,...]   the acknowledgement of the first copy of these blocks (2: the first\n"
    "                         256 bytes) after an erase is held; it leaves --late-ack-ms MS (default\n"
    "                         30) after that of the next copy of the block, or 7000 ms after it\n"
    "                         arrived if none comes\n"
    "  --lose-first BLOCK[,...][,finish]   the first copy of these blocks after an erase (and of\n"
    "                         the finish after a connect) is lost on arrival\n"
    "  --erase-late MS        the second erase copy after a connect is handled MS after it arrived\n"
    "  --no-firmware-after    back from the reboot after an update without firmware\n";

// Parse fills this in; main then adds the devices and the log stream to the options before it
// creates the simulator.
struct CommandLine {
    devsim::DeviceSettings settings;
    devsim::SimulatorOptions options;
    std::string logPath = "-";
    // 0 sets no alarm, so the run lasts until a signal or its own end.
    int durationSeconds = 0;
    bool list = false;
    bool ownGroup = false;  // --count or --address given: a group made of the flags
};

// Returns false so that Parse can report and leave in one statement. main puts an exit code after
// a comma instead: 2 for bad arguments or settings, 1 when the log or the run fails.
bool Fail(const std::string& text)
{
    std::fprintf(stderr, "devsim: %s\n", text.c_str());
    return false;
}

// Arguments take effect in order. With "--platform 5 --config lab.conf --platform 6" the sections
// of the file start from 5, while 6 only changes the defaults, which a group made of the flags
// uses later. Values may be written "--key value" or "--key=value".
bool Parse(int argc, char** argv, CommandLine& cl)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg.rfind("--", 0) != 0) return Fail("unexpected argument \"" + arg + "\" (see --help)");
        std::string key = arg.substr(2), value;
        // Splits at the first =, so "--name=a=b" sets the name "a=b".
        size_t equals = key.find('=');
        bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = key.substr(equals + 1);
            key.erase(equals);
        }
        if (key == "list") {
            cl.list = true;
            continue;
        }
        // With an inline value this is not taken here and ends in Set as an unknown setting.
        if (key == "lenient" && !inlineValue) {
            cl.options.strict = false;
            continue;
        }
        // Checked before an argument is consumed, so in "--no-firmware --count 3" the --count
        // remains an option. "--no-firmware=false" still works through the inline form.
        if (!inlineValue && devsim::DeviceSettings::IsFlag(key)) {
            value = "true";
        } else if (!inlineValue) {
            if (i + 1 >= argc) return Fail("--" + key + " needs a value");
            // Taken as it stands, even with a leading dash, which "--reboot-ms -1" and "--log -"
            // need.
            value = argv[++i];
        }
        std::string error;
        long number = 0;
        if (key == "config") {
            if (!cl.settings.ReadFile(value, &error)) return Fail(error);
        } else if (key == "netns") {
            cl.options.networkNamespace = value;
        } else if (key == "port") {
            number = std::strtol(value.c_str(), nullptr, 0);
            // Text that is no number converts to 0 and is refused here along with a real 0.
            if (number <= 0 || number > 0xFFFF) return Fail("bad port " + value);
            cl.options.port = uint16_t(number);
        } else if (key == "log") {
            cl.logPath = value;
        } else if (key == "log-level") {
            if (value == "datagrams") cl.options.streamLevel = devsim::LogLevel::Datagrams;
            else if (value == "events") cl.options.streamLevel = devsim::LogLevel::Events;
            else if (value == "none") cl.options.streamLevel = devsim::LogLevel::None;
            else return Fail("bad log level " + value);
        } else if (key == "seed") {
            cl.options.seed = uint32_t(std::strtoul(value.c_str(), nullptr, 0));
        } else if (key == "duration") {
            cl.durationSeconds = std::atoi(value.c_str());
        } else {
            if (!cl.settings.Set(key, value, &error)) return Fail(error);
            // A static address counts as well, because Devices uses it as the address when no
            // other is given.
            cl.ownGroup = cl.ownGroup || key == "count" || key == "address" || key == "static-address";
        }
    }
    return true;
}

// The caller picks the stream: --list prints to stdout, while the summary at the start goes to
// stderr so that it does not mix with a log on stdout.
void PrintDevices(const std::vector<devsim::DeviceConfig>& devices, FILE* out)
{
    for (const devsim::DeviceConfig& d : devices) {
        std::fprintf(out, "%-15s /%d  %-18s serial %-5u platform 0x%04X  %02X:%02X:%02X:%02X:%02X:%02X  firmware %s%s%s\n",
                     devsim::Dotted(d.address).c_str(), d.prefix, d.name.c_str(), d.serial, d.platform, d.mac[0],
                     d.mac[1], d.mac[2], d.mac[3], d.mac[4], d.mac[5], d.hasFirmware ? d.firmware.c_str() : "(none)",
                     d.interfaceName.empty() ? "" : "  on ", d.interfaceName.c_str());
    }
}

}  // namespace

// Settings are complete before anything is opened or started: parse, add the group of the flags,
// expand the devices, then open the log, install the handlers and run.
int main(int argc, char** argv)
{
    CommandLine cl;
    if (!Parse(argc, argv, cl)) return 2;
    // Done after the whole command line is read, so flags on either side of --address reach this
    // group. It comes after the sections of a configuration file.
    if (cl.ownGroup) {
        // The flags' own devices: a section made of the defaults as the flags left them.
        int count = 1;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == "--count" && i + 1 < argc) count = std::atoi(argv[i + 1]);
        cl.settings.BeginDevice();
        cl.settings.Set("count", std::to_string(count), nullptr);
        cl.settings.EndDevice();
    }
    std::string error;
    if (!cl.settings.Devices(cl.options.devices, &error)) return Fail(error), 2;
    if (cl.options.devices.empty()) return Fail("no devices (give --count/--address or --config; see --help)"), 2;
    // Leaves before the log is opened, since mode "w" would empty an existing file, and before a
    // simulator is created.
    if (cl.list) {
        PrintDevices(cl.options.devices, stdout);
        return 0;
    }
    FILE* log = stdout;
    if (cl.logPath != "-") {
        log = std::fopen(cl.logPath.c_str(), "w");
        if (!log) return Fail("cannot write " + cl.logPath + ": " + std::strerror(errno)), 1;
    }
    cl.options.logStream = log;
    cl.options.keepLog = false;

    devsim::Simulator simulator(cl.options);
    // Set before the handlers are installed, so the first signal they catch already finds the
    // simulator.
    g_Simulator = &simulator;
    // The zeroed flags leave out SA_RESTART, so a signal can interrupt a blocking system call
    // instead of having it resumed.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGALRM, &action, nullptr);
    // Armed after the SIGALRM handler is in place; the default action of that signal would end the
    // process without closing the log.
    if (cl.durationSeconds > 0) alarm(unsigned(cl.durationSeconds));

    std::fprintf(stderr, "devsim: %zu devices on port %u (%s)\n", cl.options.devices.size(), cl.options.port,
                 cl.options.strict ? "strict" : "lenient");
    // Larger sets show only their number, as one group may hold up to 1000000 devices; --list
    // prints them all.
    if (cl.options.devices.size() <= 50) PrintDevices(cl.options.devices, stderr);
    bool ok = simulator.Run(&error);
    // The simulator is destroyed when main returns, while the handlers stay installed; clearing
    // the pointer keeps a late signal away from it.
    g_Simulator = nullptr;
    // Only a file opened above is closed here; stdout is not ours to close.
    if (log != stdout) std::fclose(log);
    if (!ok) return Fail(error), 1;
    return 0;
}
