// nfu with devices behind a router: found only through scan targets (a CIDR
// block, a directed broadcast where the router passes it), and the
// exchanges that have to reach them there; bad targets refused before
// anything is sent.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace nfuclitest {
namespace {

using bxProtocol::ParseAddress;

class RoutedLabTest : public NfuLabTest {
protected:
    // One device on the host's own link, three in each of two routed subnets.
    void StartRouted(bool broadcastForwarding = false)
    {
        std::vector<devsim::DeviceConfig> devices = {Sim().StandardDevice(0, "10.77.0.10")};
        for (int subnet = 0; subnet < 2; ++subnet)
            for (int n = 0; n < 3; ++n)
                devices.push_back(
                    Sim().StandardDevice(int(devices.size()), nfulab::Lab::RoutedDeviceAddress(n, subnet)));
        nfulab::LabOptions options;
        options.routedSubnets = 2;
        options.broadcastForwarding = broadcastForwarding;
        StartLab(devices, options);
    }

    std::set<std::string> Found(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"--quiet", "scan", "--format", "json"};
        all.insert(all.end(), args.begin(), args.end());
        const NfuRun run = Nfu(all);
        EXPECT_EQ(run.status, 0) << run;
        std::set<std::string> found;
        const nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
        if (list.is_array())
            for (const nlohmann::json& device : list)
                found.insert(device["ip"].get<std::string>());
        return found;
    }
};

TEST_F(RoutedLabTest, RoutedDevicesAreFoundThroughABlockAndADirectedBroadcastAndNotWithout)
{
    ASSERT_NO_FATAL_FAILURE(StartRouted(true));
    EXPECT_EQ(Found({}), std::set<std::string>{"10.77.0.10"}) << "a broadcast does not cross the router";

    const std::set<std::string> everyone = {"10.77.0.10", "10.100.0.2", "10.100.0.3", "10.100.0.4",
                                            "10.100.1.2", "10.100.1.3", "10.100.1.4"};
    EXPECT_EQ(Found({"--target", "10.100.0.0/23"}), everyone);
    // An address that answered in the first round is not asked again.
    size_t asked = 0;
    for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_INFO_REQUEST))
        asked += bxProtocol::FormatAddress(entry.local) == "10.100.1.3" ? 1 : 0;
    EXPECT_EQ(asked, 1u);

    EXPECT_EQ(Found({"--target", "10.100.1.255"}),
              (std::set<std::string>{"10.77.0.10", "10.100.1.2", "10.100.1.3", "10.100.1.4"}));
}

// A target this computer has no route to is one error naming it; the other
// targets are swept all the same, and the scan ends with exit 1.
TEST_F(RoutedLabTest, ATargetWithoutARouteIsNamedOnceAndTheOthersAreSwept)
{
    ASSERT_NO_FATAL_FAILURE(StartRouted());
    ASSERT_TRUE(Lab().AddUnreachableRoute("10.200.0.0/16"));
    const NfuRun run = Nfu({"scan", "--format", "json", "--target", "10.200.0.0/30", "--target", "10.100.1.0/24"});
    EXPECT_EQ(run.status, 1) << run;
    size_t named = 0;
    for (size_t at = run.err.find("10.200.0.0/30"); at != std::string::npos; at = run.err.find("10.200.0.0/30", at + 1))
        ++named;
    EXPECT_EQ(named, 1u) << run.err;
    std::set<std::string> found;
    const nlohmann::json list = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array()) << run.out;
    for (const nlohmann::json& device : list)
        found.insert(device["ip"].get<std::string>());
    EXPECT_EQ(found, (std::set<std::string>{"10.77.0.10", "10.100.1.2", "10.100.1.3", "10.100.1.4"}));
}

TEST_F(RoutedLabTest, BadTargetsAreRefusedBeforeAnythingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(StartRouted());
    const struct {
        const char* target;
        const char* says;
    } cases[] = {
        {"10.0.0.0/7", "holds more than 65536 addresses"},
        {"300.1.1.1", "is not a scan target"},
        {"10.1.1.9-10.1.1.1", "runs backwards"},
        {"", "empty"},
    };
    const size_t before = DatagramsReceived();
    for (const auto& c : cases)
        ExpectBadInput({"scan", "--target", c.target}, c.says);
    EXPECT_EQ(DatagramsReceived(), before);
}

TEST_F(RoutedLabTest, IdentifyFlashScreenshotAndMacSerialReachARoutedDevice)
{
    ASSERT_NO_FATAL_FAILURE(StartRouted());
    const std::string routed = "10.100.1.3";
    const int index = Simulator().FindDevice(ParseAddress(routed));
    ASSERT_GE(index, 0);

    NfuRun run = Nfu({"identify", "--target", "10.100.1.0/24", "--ip", routed});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(Simulator().Identifies(size_t(index)).size(), 1u) << "the identify crossed the router";

    const Bytes image = MakeImage(40 * 256, PLATFORM);
    const std::string file = WriteFile("image.bin", image);
    run = Nfu({"--quiet", "flash", file, "--target", "10.100.1.0/24", "--ip", routed});
    EXPECT_EQ(run.status, 0) << run;
    ASSERT_EQ(Simulator().Flashes(size_t(index)).size(), 1u);
    EXPECT_EQ(Simulator().Flashes(size_t(index))[0].crc32, ChecksumOf(image));

    const std::string picture = PathOf("display.bmp");
    run = Nfu({"--quiet", "screenshot", "--target", "10.100.1.0/24", "--ip", routed, "--output", picture});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(ReadText(picture).substr(0, 2), "BM");

    // Platform 0x0102 is 258; serials 1 to 500 take the MAC base 2A0000.
    const std::string macFile = PathOf("macaddress.txt");
    std::ofstream(macFile) << "macitem = \"Controller\", 2A0000, 1, 500, 258\n";
    run = Nfu({"set-mac-serial", "--target", "10.100.1.0/24", "--ip", routed, "--serial", "9", "--mac-file", macFile});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(Simulator().DeviceState(size_t(index)).serial, 9);
}

TEST_F(RoutedLabTest, SetIpMovesARoutedDeviceWithinItsSubnetAndAsksBeforeTakingItOutOfReach)
{
    ASSERT_NO_FATAL_FAILURE(StartRouted());
    const std::string routed = "10.100.1.3";
    const int index = Simulator().FindDevice(ParseAddress(routed));
    ASSERT_GE(index, 0);

    // DHCP and another subnet would leave it where this computer cannot ask
    // it again: refused, nothing sent, unless --yes.
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{"--dhcp"}, {"--address", "10.100.7.20", "--mask", "255.255.255.0"}}) {
        std::vector<std::string> args = {"set-ip", "--target", "10.100.1.0/24", "--ip", routed};
        args.insert(args.end(), settings.begin(), settings.end());
        const NfuRun run = Nfu(args);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_NE(run.err.find("will probably not be reachable from this computer afterwards"), std::string::npos)
            << run;
        EXPECT_NE(run.err.find("--yes"), std::string::npos) << run;
    }
    EXPECT_TRUE(Simulator().Received(devsim::OP_SET_IP_CONFIG).empty());

    // Within its subnet: sent across the router, and found there again.
    const NfuRun run = Nfu({"set-ip", "--target", "10.100.1.0/24", "--ip", routed, "--address", "10.100.1.50",
                            "--mask", "255.255.255.0", "--gateway", "10.100.1.1"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(bxProtocol::FormatAddress(Simulator().DeviceState(size_t(index)).address), "10.100.1.50");
    EXPECT_NE(run.out.find("10.100.1.50"), std::string::npos) << run;
}

}  // namespace
}  // namespace nfuclitest
