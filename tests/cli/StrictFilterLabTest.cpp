// nfu's --filter against the simulated devices: a filter that would select
// other devices than it says ends nfu with exit status 2 before anything is
// sent, and addresses, platforms and serial numbers select exactly the
// devices they name.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

namespace nfuclitest {
namespace {

using bxProtocol::ParseAddress;
using StrictFilterLabTest = NfuLabTest;

// Each case pairs a command line with a fragment of the message it must cause. ExpectBadInput
// checks the exit status, the fragment and the empty standard output of each run; whether a device
// heard anything is checked once, after the loop, for all cases together.
TEST_F(StrictFilterLabTest, RefusedFiltersSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    // Taken after Start, so that datagrams logged while the lab came up are not held against nfu.
    const size_t before = DatagramsReceived();
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"identify", "--filter", ""}, "the filter is empty"},  // a script's variable left unset
        {{"identify", "--filter", "name="}, "'name=' has no value"},
        {{"identify", "--filter", "name=Device 1,"}, "an empty term after 'name=Device 1'"},
        {{"identify", "--filter", "name=Device 1+"}, "an empty term after 'name=Device 1'"},
        {{"identify", "--filter", "nme=Device"}, "nme is no key; the keys are name, ip, mac"},
        {{"identify", "--filter", "name~Device"}, "'~' is no operator"},
        {{"identify", "--filter", "serial=>101"}, "'=>' is no operator"},
        {{"identify", "--filter", "serial>abc"}, "abc is no number"},
        {{"identify", "--filter", "platform>x"}, "x is no number"},
        {{"identify", "--filter", "ip>10.77.0.10"}, "ip is an address"},
        {{"identify", "--filter", "reachable=maybe"}, "reachable is true or false"},
        {{"identify", "--filter", "name=Device\\"}, "ends in a lone backslash"},
        {{"identify", "--ip", "10.77.0.10", "--filter", "name=Device,"}, "an empty term"},
        {{"scan", "--filter", "firmware>1.0"}, "firmware is a text"},
    };
    for (const auto& c : cases) {
        const NfuRun run = ExpectBadInput(c.args, c.said);
        // Besides its own reason, each refusal has to name the option at fault.
        EXPECT_NE(run.err.find("--filter: "), std::string::npos) << run;
    }
    // The count only grows, so a single datagram from any of the runs above would show here.
    EXPECT_EQ(DatagramsReceived(), before) << "a device heard from nfu";
    EXPECT_TRUE(Simulator().Identifies(0).empty());
    EXPECT_TRUE(Simulator().Identifies(1).empty());
}

// Each row runs a scan with JSON output and compares the addresses listed, so a device too many
// fails a row just as a missing one does.
TEST_F(StrictFilterLabTest, AddressesPlatformsAndSerialsSelectExactly)
{
    // 10.77.0.5 beside .50, .51 and .57, which an address's prefix would
    // take too; serials 100, 101, none and 103.
    ASSERT_NO_FATAL_FAILURE(Start(4, [](int i, devsim::DeviceConfig& device) {
        const char* const addresses[] = {"10.77.0.5", "10.77.0.50", "10.77.0.51", "10.77.0.57"};
        device.address = ParseAddress(addresses[i]);
        // The other three keep the lab's platform, which the row "platform==258" finds; "0x7"
        // shows that hexadecimal is read too.
        if (i == 1)
            device.platform = 0x0007;
        // 0xFFFF stands for no serial number: "serial==-" finds this device, and "serial>=101"
        // passes over it although 65535 is greater than 101.
        if (i == 2)
            device.serial = 0xFFFF;
        // A bare comma in a filter separates terms, so the row for this name escapes it. That row
        // also writes "stage" in lower case and still matches.
        if (i == 3)
            device.name = "Stage, left";
    }));
    // In the row with /30 the subnet runs from .48 to .51, which takes in .50 and .51 but neither
    // .5 nor .57. The last row matches no device, and that is no error: nfu still ends with status
    // 0 and prints an empty list.
    const struct {
        const char* filter;
        std::vector<std::string> ips;
    } cases[] = {
        {"ip=10.77.0.5", {"10.77.0.5"}},
        {"IP==10.77.0.5", {"10.77.0.5"}},
        {"ip!=10.77.0.5", {"10.77.0.50", "10.77.0.51", "10.77.0.57"}},
        {"ip=10.77.0.48/30", {"10.77.0.50", "10.77.0.51"}},
        {"platform==258", {"10.77.0.5", "10.77.0.51", "10.77.0.57"}},
        {"platform=0x7", {"10.77.0.50"}},
        {"serial>=101", {"10.77.0.50", "10.77.0.57"}},
        {"serial==-", {"10.77.0.51"}},
        {"name=stage\\, left", {"10.77.0.57"}},
        {"ip=10.77.0.1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        const NfuRun run = Nfu({"--rounds", "3", "scan", "--filter", c.filter, "--format", "json"});
        ASSERT_EQ(run.status, 0) << run;
        // With exceptions off, broken JSON gives a discarded value instead of a throw, so the next
        // line fails and prints the whole run.
        const nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_TRUE(list.is_array()) << run;
        std::vector<std::string> ips;
        for (const nlohmann::json& device : list)
            ips.push_back(device["ip"].get<std::string>());
        // Compares whole vectors: number and order of the devices count as well.
        EXPECT_EQ(ips, c.ips) << run;
    }
}

}  // namespace
}  // namespace nfuclitest
