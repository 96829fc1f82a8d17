// Device descriptions from settings, and the checksum the simulator reports.
#include "devsim/Crc32.h"
#include "devsim/DeviceSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace {

using devsim::DeviceConfig;
using devsim::DeviceSettings;

// Turns settings text into device descriptions and checks the devices, their faults or the
// resulting error; the last test checks the checksum on its own. The settings tests go through
// this helper, which parses the text under the name demo.conf and then asks for the devices. If
// either step fails, the list is empty and error gets the message; on success error is left
// untouched. Callers therefore check the size before they index the result.
std::vector<DeviceConfig> Read(const std::string& text, std::string* error = nullptr)
{
    DeviceSettings settings;
    std::istringstream in(text);
    std::vector<DeviceConfig> devices;
    std::string why;
    // Devices runs only once Read has accepted the text. Clearing the list makes a failure look
    // the same whatever had been added to it.
    if (!settings.Read(in, "demo.conf", &why) || !settings.Devices(devices, &why)) {
        if (error) *error = why;
        devices.clear();
    }
    return devices;
}

TEST(DeviceSettings, GroupsCountAddressesSerialsAndMacsUpFromTheDefaults)
{
    // What stands before the first [device] applies to both groups, hence platform 0x0102 in all
    // four devices. The first group counts up from its start values, and %d counts from 1.
    std::vector<DeviceConfig> d = Read(R"(
        # defaults
        platform = 0x0102
        firmware = 2.0 beta
        [device]
        name = Dimmer %d
        address = 10.77.0.253
        serial = 65533
        mac = 00:50:C2:00:FF:FF
        count = 3
        [device]
        name = Fixed
        static-address = 10.77.5.5
        gateway = 10.77.5.1
        prefix = 16
        firmware-prefix = no
        no-firmware = true
    )");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].name, "Dimmer 1");
    EXPECT_EQ(d[2].name, "Dimmer 3");
    EXPECT_EQ(devsim::Dotted(d[0].address), "10.77.0.253");
    EXPECT_EQ(devsim::Dotted(d[1].address), "10.77.0.254");
    EXPECT_EQ(devsim::Dotted(d[2].address), "10.77.1.1");  // .255 and .0 are no device addresses
    EXPECT_EQ(d[1].serial, 65534);
    EXPECT_EQ(d[2].serial, 0);  // 0xFFFF means "none" and is stepped over
    // The MAC counts up with a carry: 00:50:C2:00:FF:FF plus 1 is 00:50:C2:01:00:00.
    EXPECT_EQ(d[1].mac[3], 0x01);
    EXPECT_EQ(d[1].mac[5], 0x00);
    for (const DeviceConfig& c : d) EXPECT_EQ(c.platform, 0x0102);
    EXPECT_EQ(d[0].firmware, "2.0 beta");

    EXPECT_EQ(d[3].address, d[3].staticAddress);
    EXPECT_EQ(devsim::Dotted(d[3].staticMask), "255.255.0.0");
    EXPECT_EQ(devsim::Dotted(d[3].gateway), "10.77.5.1");
    EXPECT_FALSE(d[3].hasFirmware);
    EXPECT_FALSE(d[3].firmwarePrefix);
}

TEST(DeviceSettings, FaultsNameOpcodesPhasesAndBothAcknowledgementVariants)
{
    std::vector<DeviceConfig> d = Read(R"(
        [device]
        address = 10.77.0.10
        loss = write:0.5, 0x0252:0.25
        delay = 20
        jitter = 100
        duplicate = acks
        silent = connect, reboot
        erase-ms = 3000
        wrong-platform = 0x0999
        no-finish-ack = yes
    )");
    ASSERT_EQ(d.size(), 1u);
    const devsim::Faults& f = d[0].faults;
    EXPECT_DOUBLE_EQ(f.loss.at(devsim::OP_WRITE_BLOCK), 0.5);
    EXPECT_DOUBLE_EQ(f.loss.at(devsim::OP_WRITE_ACK), 0.25);  // 0x0252 counts as the write acknowledgement
    // no-finish-ack shows up as a certain loss of the finish acknowledgement, beside the entries
    // that come from the loss line.
    EXPECT_DOUBLE_EQ(f.loss.at(devsim::OP_FINISH_ACK), 1.0);
    EXPECT_EQ(f.delayMs, 20);
    EXPECT_EQ(f.jitterMs, 100);
    EXPECT_EQ(f.duplicate.count(devsim::OP_ERASE_ACK), 1u);
    EXPECT_EQ(f.duplicate.count(devsim::OP_WRITE_ACK), 1u);
    EXPECT_EQ(f.silent.count(devsim::OP_CONNECT), 1u);
    // reboot is a phase rather than an opcode, so its silence shows as a reboot time of -1, while
    // connect goes into the set of silent opcodes.
    EXPECT_EQ(f.rebootMs, -1);
    EXPECT_EQ(f.eraseMs, 3000);
    EXPECT_EQ(f.wrongPlatform, 0x0999);

    std::vector<DeviceConfig> all = Read("[device]\naddress = 10.77.0.10\nloss = all:0.2\n");
    ASSERT_EQ(all.size(), 1u);
    // Losses are kept under the canonical opcode, so each opcode is converted before the lookup;
    // at throws if "all" left one out.
    for (uint16_t opcode : devsim::AllOpcodes())
        EXPECT_DOUBLE_EQ(all[0].faults.loss.at(devsim::CanonicalOpcode(opcode)), 0.2) << opcode;
}

TEST(DeviceSettings, MistakesAreReportedWithTheirLine)
{
    // The misspelt adress is the mistake under test in its case. Values fail for range as well as
    // form: 70000 does not fit 16 bits, and a loss of 1.5 is no probability. A missing address
    // concerns the whole device, so that message names the device instead of a line.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[device]\nadress = 10.77.0.10\n", "demo.conf:2: unknown setting \"adress\""},
        {"[device]\naddress = 10.77.0.300\n", "demo.conf:2: bad value for address"},
        {"serial = 70000\n", "demo.conf:1: bad value for serial"},
        {"[device]\naddress 10.77.0.10\n", "demo.conf:2: expected \"key = value\" or [device]"},
        {"[device]\nname = Lost\n", "device \"Lost\" has no address"},
        {"loss = write:1.5\n", "bad value for loss"},
        {"silent = lunch\n", "bad value for silent"},
        {"screen = 128*64\n", "bad value for screen"},
        {"erase-ack = 0x0143\n", "bad value for erase-ack"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(Read(c.text, &error).empty()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(DeviceSettings, HeldAndLostCopiesJitterPerOpcodeAndNoFirmwareAfter)
{
    using devsim::Faults;
    using Blocks = std::set<uint32_t>;
    const struct {
        const char* settings;
        std::function<void(const Faults&)> check;
    } good[] = {
        {"late-ack = 2, 4097", [](const Faults& f) {
             EXPECT_EQ(f.lateAck, (Blocks{2, 4097}));
             EXPECT_EQ(f.lateAckMs, 30);
         }},
        {"late-ack = 3\nlate-ack = 0x10\nlate-ack-ms = 250", [](const Faults& f) {
             // A repeated key adds to the set instead of replacing it, and numbers may be
             // hexadecimal: 0x10 is block 16.
             EXPECT_EQ(f.lateAck, (Blocks{3, 16}));
             EXPECT_EQ(f.lateAckMs, 250);
         }},
        {"lose-first = 5, finish", [](const Faults& f) {
             EXPECT_EQ(f.loseFirst, Blocks{5});
             EXPECT_TRUE(f.loseFirstFinish);
         }},
        {"lose-first = finish", [](const Faults& f) {
             EXPECT_TRUE(f.loseFirst.empty());
             EXPECT_TRUE(f.loseFirstFinish);
         }},
        {"lose-first = 7", [](const Faults& f) { EXPECT_FALSE(f.loseFirstFinish); }},
        {"erase-late = 800", [](const Faults& f) { EXPECT_EQ(f.eraseLateMs, 800); }},
        {"jitter = 0x0251:2600, connect-ack:5", [](const Faults& f) {
             // An opcode may be given by number or by name (connect-ack is 0x0021), and jitter for
             // single opcodes leaves the general one at 0.
             EXPECT_EQ(f.opcodeJitterMs, (std::map<uint16_t, int>{{0x0251, 2600}, {0x0021, 5}}));
             EXPECT_EQ(f.jitterMs, 0);
         }},
        // Both forms together; 0x0252 counts as the write acknowledgement.
        {"jitter = 40\njitter = 0x0252:100", [](const Faults& f) {
             // A bare number sets the general jitter and a pair sets that of one opcode, so the
             // two lines do not displace each other.
             EXPECT_EQ(f.jitterMs, 40);
             EXPECT_EQ(f.opcodeJitterMs, (std::map<uint16_t, int>{{0x0251, 100}}));
         }},
        {"no-firmware-after = yes", [](const Faults& f) { EXPECT_TRUE(f.noFirmwareAfter); }},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.settings);
        std::string error;
        std::vector<DeviceConfig> d = Read(std::string("[device]\naddress = 10.77.0.10\n") + c.settings, &error);
        ASSERT_EQ(d.size(), 1u) << error;
        c.check(d[0].faults);
    }
    // On the command line it is a flag, as --no-firmware is.
    EXPECT_TRUE(DeviceSettings::IsFlag("no-firmware-after"));

    const struct {
        const char* settings;
        const char* key;
    } bad[] = {
        {"late-ack = 1", "late-ack"},          // block numbers start at 2
        {"late-ack = 4098", "late-ack"},       // and end with 1 MiB
        {"late-ack =", "late-ack"},
        {"late-ack = 3, three", "late-ack"},
        {"late-ack = finish", "late-ack"},
        {"late-ack-ms = -1", "late-ack-ms"},
        {"lose-first = 0", "lose-first"},
        {"lose-first = start", "lose-first"},
        {"erase-late = -5", "erase-late"},
        {"erase-late = soon", "erase-late"},
        {"jitter = 0x0251:-1", "jitter"},
        {"jitter = 0x0251:", "jitter"},
        {"jitter = lunch:100", "jitter"},
        {"jitter = 0x0251:2600, 40", "jitter"},
        {"jitter = 0x0251:3600001", "jitter"},
        {"no-firmware-after = maybe", "no-firmware-after"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_TRUE(Read(c.settings, &error).empty()) << c.settings;
        EXPECT_NE(error.find(std::string("demo.conf:1: bad value for ") + c.key), std::string::npos)
            << c.settings << " gave: " << error;
    }
}

TEST(Crc32, MatchesTheStandardCheckValue)
{
    const char text[] = "123456789";
    EXPECT_EQ(devsim::Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
    // In pieces, as a test may compute it over a file and its padding.
    uint32_t part = devsim::Crc32(reinterpret_cast<const uint8_t*>(text), 4);
    // The checksum of the first 4 bytes is passed on as the start for the other 5, which gives the
    // same value as one pass over all 9.
    EXPECT_EQ(devsim::Crc32(reinterpret_cast<const uint8_t*>(text) + 4, 5, part), 0xCBF43926u);
}

}  // namespace
