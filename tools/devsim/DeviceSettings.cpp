/*
 * Turns textual settings into device configurations and expands groups into single devices. Read
 * cuts a stream into lines and passes each pair to Set, which picks the defaults or the newest
 * section as the target; SetDeviceKey stores the value and hands keys it does not have to
 * SetFault. A section copies the defaults when it begins, so the order of calls decides what it
 * inherits. Devices then derives missing addresses and masks and counts through each group,
 * leaving the stored groups unchanged.
 */
#include "devsim/DeviceSettings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace devsim {

namespace {

// Strips the carriage return too, so files with CRLF line ends read like others. Text without
// anything else in it gives an empty string.
std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Drops blank items: "2, ,3," gives "2" and "3". Blank text gives an empty list, so a caller that
// needs an item must check, as ParseBlocks does.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        item = Trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Base 0 makes strtol read 0x10 as 16 and 010 as 8. errno is cleared first because strtol sets it
// on overflow but never resets it. The output is overwritten even on failure, so callers copy it
// into a setting only after success.
bool ParseNumber(const std::string& text, long minimum, long maximum, long& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

bool ParseBool(const std::string& text, bool& value)
{
    if (text == "true" || text == "yes" || text == "on" || text == "1") return value = true, true;
    if (text == "false" || text == "no" || text == "off" || text == "0") return value = false, true;
    return false;
}

bool ParseMac(const std::string& text, std::array<uint8_t, 6>& mac)
{
    unsigned b[6];
    char tail;
    // Text after the sixth number would count as a seventh conversion through the final %c, so
    // exactly 6 means nothing follows.
    if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) {
        if (b[i] > 0xFF) return false;
        mac[size_t(i)] = uint8_t(b[i]);
    }
    return true;
}

// The requests a "silent" phase stands for.
bool ParsePhase(const std::string& text, uint16_t& opcode)
{
    static const struct {
        const char* phase;
        uint16_t opcode;
    } phases[] = {{"info", OP_INFO_REQUEST},   {"connect", OP_CONNECT},         {"erase", OP_ERASE},
                  {"write", OP_WRITE_BLOCK},   {"finish", OP_FINISH},           {"identify", OP_IDENTIFY},
                  {"set-ip", OP_SET_IP_CONFIG}, {"set-mac", OP_SET_MAC_SERIAL}, {"screenshot", OP_SCREENSHOT_REQUEST}};
    for (const auto& p : phases) {
        if (text == p.phase) return opcode = p.opcode, true;
    }
    return ParseOpcode(text, opcode);
}

// "opcode:number" items; "all:number" stands for every opcode.
template <typename T>
bool ParseOpcodeMap(const std::string& text, std::map<uint16_t, T>& map, double maximum)
{
    // Items apply from left to right: an opcode listed after "all:0.1" replaces the 0.1 for itself
    // alone. With T = int the number is cut to whole milliseconds, so 2.7 is stored as 2.
    for (const std::string& item : SplitList(text)) {
        size_t colon = item.find(':');
        if (colon == std::string::npos) return false;
        std::string name = Trim(item.substr(0, colon));
        char* end = nullptr;
        std::string number = Trim(item.substr(colon + 1));
        double value = std::strtod(number.c_str(), &end);
        if (number.empty() || *end != '\0' || value < 0 || value > maximum) return false;
        if (name == "all") {
            for (uint16_t op : AllOpcodes()) map[CanonicalOpcode(op)] = T(value);
            continue;
        }
        uint16_t opcode;
        if (!ParseOpcode(name, opcode)) return false;
        map[CanonicalOpcode(opcode)] = T(value);
    }
    return true;
}

// Block numbers as on the wire (2..4097); `finish` too where finish is given.
bool ParseBlocks(const std::string& text, std::set<uint32_t>& blocks, bool* finish)
{
    std::vector<std::string> items = SplitList(text);
    if (items.empty()) return false;
    // Collected apart, so a bad item leaves both outputs untouched: "2,3,x" adds nothing. On
    // success the blocks join those of an earlier setting.
    std::set<uint32_t> parsed;
    bool withFinish = false;
    for (const std::string& item : items) {
        long number;
        if (finish && item == "finish") withFinish = true;
        else if (ParseNumber(item, kFirstBlock, kLastBlock, number)) parsed.insert(uint32_t(number));
        else return false;
    }
    blocks.insert(parsed.begin(), parsed.end());
    if (withFinish) *finish = true;
    return true;
}

uint32_t NextAddress(uint32_t address)
{
    do {
        ++address;
    } while ((address & 0xFF) == 0 || (address & 0xFF) == 0xFF);
    return address;
}

// A branch that rejects its value returns with known still true; it is cleared only when no branch
// takes the key, which lets Set tell a bad value from an unknown key. In "check && (assignment,
// true)" nothing is stored until the check has passed, and the comma makes a stored 0 count as
// success.
bool SetFault(Faults& f, const std::string& key, const std::string& value, bool& known)
{
    known = true;
    long number;
    if (key == "loss") return ParseOpcodeMap(value, f.loss, 1.0);
    if (key == "delay") {
        // A colon selects the form per opcode; a plain number sets the delay for all other
        // replies.
        if (value.find(':') != std::string::npos) return ParseOpcodeMap(value, f.opcodeDelayMs, 3600000);
        return ParseNumber(value, 0, 3600000, number) && (f.delayMs = int(number), true);
    }
    if (key == "jitter") {
        if (value.find(':') != std::string::npos) return ParseOpcodeMap(value, f.opcodeJitterMs, 3600000);
        return ParseNumber(value, 0, 3600000, number) && (f.jitterMs = int(number), true);
    }
    if (key == "late-ack") return ParseBlocks(value, f.lateAck, nullptr);
    if (key == "late-ack-ms") return ParseNumber(value, 0, 3600000, number) && (f.lateAckMs = int(number), true);
    if (key == "lose-first") return ParseBlocks(value, f.loseFirst, &f.loseFirstFinish);
    if (key == "erase-late") return ParseNumber(value, 0, 3600000, number) && (f.eraseLateMs = int(number), true);
    if (key == "no-firmware-after") return ParseBool(value, f.noFirmwareAfter);
    if (key == "erase-ms") return ParseNumber(value, 0, 3600000, number) && (f.eraseMs = int(number), true);
    if (key == "reboot-ms") return ParseNumber(value, -1, 3600000, number) && (f.rebootMs = int(number), true);
    if (key == "wrong-platform") return ParseNumber(value, -1, 0xFFFF, number) && (f.wrongPlatform = int(number), true);
    if (key == "no-finish-ack") {
        bool on;
        if (!ParseBool(value, on)) return false;
        // Works through the same map as "loss", so the later of the two settings wins, and false
        // also removes a loss given earlier for this opcode.
        if (on) f.loss[OP_FINISH_ACK] = 1.0; else f.loss.erase(OP_FINISH_ACK);
        return true;
    }
    if (key == "duplicate") {
        for (const std::string& item : SplitList(value)) {
            uint16_t opcode;
            if (item == "acks") {
                for (uint16_t ack : {OP_CONNECT_ACK, OP_ERASE_ACK, OP_WRITE_ACK, OP_FINISH_ACK}) f.duplicate.insert(ack);
            } else if (ParseOpcode(item, opcode)) {
                f.duplicate.insert(CanonicalOpcode(opcode));
            } else {
                return false;
            }
        }
        return true;
    }
    if (key == "silent") {
        for (const std::string& item : SplitList(value)) {
            uint16_t opcode;
            if (item == "reboot") f.rebootMs = -1;  // never comes back after a finish
            else if (ParsePhase(item, opcode)) f.silent.insert(CanonicalOpcode(opcode));
            else return false;
        }
        return true;
    }
    known = false;
    return false;
}

// The count is passed separately because it belongs to the group, not to the configuration of one
// device.
bool SetDeviceKey(DeviceConfig& c, int& count, const std::string& key, const std::string& value, bool& known)
{
    known = true;
    long n;
    if (key == "name") return c.name = value, true;
    // Naming a firmware undoes an earlier no-firmware, so the later of the two settings counts.
    if (key == "firmware") return c.firmware = value, c.hasFirmware = true, true;
    if (key == "next-firmware") return c.nextFirmware = value, true;
    if (key == "no-firmware") {
        bool none;
        return ParseBool(value, none) && (c.hasFirmware = !none, true);
    }
    if (key == "firmware-prefix") return ParseBool(value, c.firmwarePrefix);
    if (key == "serial") return ParseNumber(value, 0, 0xFFFF, n) && (c.serial = uint16_t(n), true);
    if (key == "platform") return ParseNumber(value, 0, 0xFFFF, n) && (c.platform = uint16_t(n), true);
    if (key == "mac") return ParseMac(value, c.mac);
    if (key == "address") return ParseDotted(value, c.address);
    if (key == "prefix") return ParseNumber(value, 1, 32, n) && (c.prefix = int(n), true);
    if (key == "static-address") return ParseDotted(value, c.staticAddress);
    if (key == "static-mask") return ParseDotted(value, c.staticMask);
    if (key == "gateway") return ParseDotted(value, c.gateway);
    if (key == "interface") return c.interfaceName = value, true;
    if (key == "count") return ParseNumber(value, 1, 1000000, n) && (count = int(n), true);
    if (key == "screen") {
        int width, height;
        char x, tail;
        // The number of conversions is tested first because the variables after it may be unset
        // when fewer succeed; a fourth would mean trailing text. "128x64" reads as 128, 'x' and
        // 64.
        if (std::sscanf(value.c_str(), "%d%c%d%c", &width, &x, &height, &tail) != 3 || x != 'x' || width < 0 ||
            height < 0 || width > 0xFFFF || height > 0xFFFF)
            return false;
        return c.screenWidth = width, c.screenHeight = height, true;
    }
    if (key == "erase-ack" || key == "write-ack") {
        uint16_t& target = key == "erase-ack" ? c.eraseAck : c.writeAck;
        uint16_t first = key == "erase-ack" ? OP_ERASE_ACK : OP_WRITE_ACK;
        // The two variants of each acknowledgement have consecutive opcodes, so this range admits
        // just those two.
        return ParseNumber(value, first, first + 1, n) && (target = uint16_t(n), true);
    }
    if (key == "mac-answer") {
        if (value == "ok") return c.macAnswer = MacAnswer::Ok, true;
        if (value == "failed") return c.macAnswer = MacAnswer::Failed, true;
        return false;
    }
    return SetFault(c.faults, key, value, known);
}

}  // namespace

// The command line asks this before it takes the next argument as a value. A new boolean key that
// should work without one must be added here.
bool DeviceSettings::IsFlag(const std::string& key)
{
    return key == "no-firmware" || key == "no-finish-ack" || key == "no-firmware-after";
}

// Tries the key on a scratch configuration and looks at known alone, whether or not the value was
// accepted. This way the key names need no second list.
bool DeviceSettings::IsKey(const std::string& key)
{
    DeviceConfig scratch;
    int count = 1;
    bool known = false;
    SetDeviceKey(scratch, count, key, "", known);
    return known;
}

// m_InDevice is set only after a group has been pushed, so back() has an element whenever it is
// used. The error pointer may be null.
bool DeviceSettings::Set(const std::string& key, const std::string& value, std::string* error)
{
    DeviceConfig& target = m_InDevice ? m_Groups.back().config : m_Defaults;
    int& count = m_InDevice ? m_Groups.back().count : m_DefaultCount;
    bool known = false;
    if (SetDeviceKey(target, count, key, value, known)) return true;
    if (error) *error = known ? "bad value for " + key + ": \"" + value + "\"" : "unknown setting \"" + key + "\"";
    return false;
}

// The default count is copied as well: a count given before the first section holds for each
// section that does not set its own.
void DeviceSettings::BeginDevice()
{
    m_Groups.push_back(Group{m_Defaults, m_DefaultCount});
    m_InDevice = true;
}

bool DeviceSettings::ReadFile(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return Read(in, path, error);
}

bool DeviceSettings::Read(std::istream& in, const std::string& source, std::string* error)
{
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::string where = source + ":" + std::to_string(number) + ": ";
        size_t hash = line.find('#');
        // Cuts at the first # wherever it stands, so a value cannot contain one.
        if (hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        if (line == "[device]") {
            BeginDevice();
            continue;
        }
        // Only the first = splits, so "name = a=b" gives the value "a=b".
        size_t equals = line.find('=');
        std::string why;
        if (equals == std::string::npos) {
            why = "expected \"key = value\" or [device]";
        } else if (Set(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), &why)) {
            continue;
        }
        // Reading ends at the first bad line, with a message such as "lab.conf:3: unknown setting
        // ...". Settings from the lines before it stay applied.
        if (error) *error = where + why;
        return false;
    }
    // Without this, settings made after the file would change its last section instead of the
    // defaults.
    EndDevice();
    return true;
}

// Appends to the list; when a group has no address, the devices added before it stay there.
bool DeviceSettings::Devices(std::vector<DeviceConfig>& devices, std::string* error) const
{
    for (const Group& group : m_Groups) {
        DeviceConfig c = group.config;
        if (c.address == 0) c.address = c.staticAddress;
        // Prefix 24 gives 0xFFFFFFFF << 8 = 0xFFFFFF00. Prefix 0 is handled apart because shifting
        // a 32-bit value by 32 is undefined.
        if (c.staticAddress != 0 && c.staticMask == 0) c.staticMask = c.prefix ? 0xFFFFFFFFu << (32 - c.prefix) : 0;
        std::string name = c.name;
        bool numbered = name.find("%d") != std::string::npos;
        for (int i = 0; i < group.count; ++i) {
            DeviceConfig d = c;
            std::string number = std::to_string(i + 1);
            if (numbered) {
                d.name = name;
                for (size_t at; (at = d.name.find("%d")) != std::string::npos;) d.name.replace(at, 2, number);
            } else if (group.count > 1) {
                d.name = name + " " + number;
            }
            // Tested after the name is built so that the message can carry it. NextAddress never
            // returns 0, so only the first device of a group can end up here.
            if (d.address == 0) {
                if (error) *error = "device \"" + d.name + "\" has no address";
                return false;
            }
            // Stored before counting on, so the first device keeps the configured values. Serial
            // 0xFFFF means none and stays; 0xFFFE steps to 0 so that it does not become that
            // marker.
            devices.push_back(d);
            // The next device of the group: serial, MAC and addresses one further.
            if (c.serial != 0xFFFF) c.serial = uint16_t(c.serial + 1 == 0xFFFF ? 0 : c.serial + 1);
            // Counts in the last three bytes only: 00:FF:FF becomes 01:00:00, and FF:FF:FF wraps
            // to 00:00:00 without touching the first three.
            uint32_t low = (uint32_t(c.mac[3]) << 16 | uint32_t(c.mac[4]) << 8 | c.mac[5]) + 1;
            c.mac[3] = uint8_t(low >> 16), c.mac[4] = uint8_t(low >> 8), c.mac[5] = uint8_t(low);
            // Compared before the address moves on, so two equal addresses stay equal through the
            // group. Different ones are counted independently, and a static address of 0 stays 0.
            bool addressIsStatic = c.address == c.staticAddress;
            c.address = NextAddress(c.address);
            if (c.staticAddress != 0) c.staticAddress = addressIsStatic ? c.address : NextAddress(c.staticAddress);
        }
    }
    return true;
}

}  // namespace devsim
