// nfu set-ip in the lab: the devices take consecutive static addresses and
// nfu finds them there again; a device that stays where it was is a
// failure; devices that share serial number and platform are refused.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

namespace nfuclitest {
namespace {

using bxProtocol::ParseAddress;

using SetIpLabTest = NfuLabTest;

TEST_F(SetIpLabTest, TwoDevicesAnswerFromTheirNewAddresses)
{
    ASSERT_NO_FATAL_FAILURE(Start(3));
    const NfuRun run = Nfu({"set-ip", "--ip", Address(0), "--ip", Address(1), "--address", "10.77.0.50", "--mask",
                            "255.255.255.0", "--gateway", "10.77.0.254"});
    EXPECT_EQ(run.status, 0) << run;
    const devsim::DeviceConfig first = Simulator().DeviceState(0);
    const devsim::DeviceConfig second = Simulator().DeviceState(1);
    EXPECT_EQ(first.address, ParseAddress("10.77.0.50"));
    EXPECT_EQ(first.staticAddress, ParseAddress("10.77.0.50"));
    EXPECT_EQ(first.staticMask, ParseAddress("255.255.255.0"));
    EXPECT_EQ(first.gateway, ParseAddress("10.77.0.254"));
    EXPECT_EQ(second.address, ParseAddress("10.77.0.51"));
    EXPECT_EQ(Simulator().DeviceState(2).address, ParseAddress(Address(2)));  // not a target
    EXPECT_NE(run.out.find("Device 1 (MAC 00:50:C2:00:01:00): 10.77.0.10 -> 10.77.0.50"), std::string::npos) << run;
    EXPECT_NE(run.out.find("Device 2 (MAC 00:50:C2:00:01:01): 10.77.0.11 -> 10.77.0.51"), std::string::npos) << run;
    // The plan first, then where each device answers.
    EXPECT_NE(run.out.find("Device 1 (10.77.0.10) will get 10.77.0.50"), std::string::npos) << run;
    EXPECT_EQ(SplitLines(run.out).size(), 4u) << run;

    // Back to dynamic addressing: the devices stay where they are.
    const NfuRun dhcp = Nfu({"set-ip", "--filter", "ip=10.77.0.48/28", "--dhcp"});
    EXPECT_EQ(dhcp.status, 0) << dhcp;
    EXPECT_EQ(Simulator().DeviceState(0).staticAddress, 0u);
    EXPECT_EQ(Simulator().DeviceState(1).staticAddress, 0u);
    EXPECT_NE(dhcp.out.find("10.77.0.50 -> 10.77.0.50"), std::string::npos) << dhcp;
}

TEST_F(SetIpLabTest, ADeviceNotFoundAtItsNewAddressIsAFailure)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) {
        if (i == 1)
            device.faults.silent.insert(devsim::OP_SET_IP_CONFIG);
    }));
    const NfuRun run = Nfu({"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.255.255.0"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.out.find("10.77.0.10 -> 10.77.0.50"), std::string::npos) << run;
    EXPECT_NE(run.err.find("Device 2 (MAC 00:50:C2:00:01:01) answers from 10.77.0.11, not from its new address "
                           "10.77.0.51"),
              std::string::npos)
        << run;
}

TEST_F(SetIpLabTest, DevicesSharingSerialAndPlatformAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start(3, [](int i, devsim::DeviceConfig& device) {
        if (i == 2)
            device.serial = 100;  // as the first device
    }));
    const NfuRun run = Nfu({"set-ip", "--ip", Address(0), "--address", "10.77.0.50", "--mask", "255.255.255.0"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_FALSE(run.err.empty()) << run;
    EXPECT_TRUE(Simulator().Received(devsim::OP_SET_IP_CONFIG).empty());
    EXPECT_EQ(Simulator().DeviceState(0).address, ParseAddress(Address(0)));

    // The device with a serial of its own is not concerned.
    const NfuRun other = Nfu({"set-ip", "--ip", Address(1), "--address", "10.77.0.60", "--mask", "255.255.255.0"});
    EXPECT_EQ(other.status, 0) << other;
    EXPECT_EQ(Simulator().DeviceState(1).address, ParseAddress("10.77.0.60"));
}

// The addresses follow the --ip order, whatever order the devices answered the
// scan in; each device is found again by its MAC address at its own address.
TEST_F(SetIpLabTest, AddressesGoInTheOrderOfTheIpOptions)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const NfuRun run = Nfu({"set-ip", "--ip", Address(1), "--ip", Address(0), "--address", "10.77.0.70", "--mask",
                            "255.255.255.0"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(Simulator().DeviceState(1).address, ParseAddress("10.77.0.70"));
    EXPECT_EQ(Simulator().DeviceState(0).address, ParseAddress("10.77.0.71"));
}

// Addresses that would clash or leave the subnet are bad input: exit 2,
// naming the address and the device, and nothing sent.
TEST_F(SetIpLabTest, AnAddressThatWouldClashOrLeaveTheSubnetIsRefusedAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(Start(3));
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--ip", Address(0), "--address", Address(2), "--mask", "255.255.255.0"}, "from which Device 3 (10.77.0.12)"},
        {{"--ip", Address(0), "--ip", Address(1), "--address", "10.77.0.254", "--mask", "255.255.255.0"},
         "the broadcast address of the subnet 10.77.0.0/24"},
        {{"--ip", Address(0), "--address", "10.77.0.0", "--mask", "255.255.255.0"}, "the network address"},
        {{"--ip", Address(0), "--ip", Address(1), "--address", "10.77.0.50", "--mask", "255.255.255.255"},
         "past the end of the subnet 10.77.0.50/32"},
        {{"--ip", Address(0), "--address", "10.77.0.50", "--mask", "255.255.255.0", "--gateway", "10.78.0.1"},
         "The gateway 10.78.0.1 lies outside the subnet 10.77.0.0/24"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"set-ip"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const NfuRun run = Nfu(arguments);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run;
    }
    EXPECT_TRUE(Simulator().Received(devsim::OP_SET_IP_CONFIG).empty());
}

}  // namespace
}  // namespace nfuclitest
