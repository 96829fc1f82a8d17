// Bad input ends nfu with exit status 2 and a message that names what was
// wrong, before anything is sent: the simulated devices hear nothing.
#include "labsupport/NfuLab.h"

#include "../common/PortHolder.h"

#include "lab/NetnsScope.h"

namespace nfuclitest {
namespace {

using BadInputLabTest = NfuLabTest;

// Each case hands nfu one bad argument or file together with the text it has to say. The devices'
// datagrams are counted once, after the last case, so a send in any of them fails the test without
// telling which one it was.
TEST_F(BadInputLabTest, ExitTwoWithAMessageAndNothingSent)
{
    // A fatal failure inside a helper only leaves the helper; this wrapper ends the test too, so
    // that no case runs without its devices.
    ASSERT_NO_FATAL_FAILURE(Start(2));
    // A good image, so that the cases using it can fail only for their other arguments.
    const std::string image = WriteFile("fw.dfu", MakeImage(3000));
    const std::string missing = PathOf("missing.dfu");
    // One byte more than the 1048576 that fit.
    const std::string oversized = WriteFile("big.dfu", MakeImage(1048577));
    const std::string foreign = WriteFile("notes.dfu", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string empty = WriteFile("empty.dfu", Bytes{});
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"flash", missing, "--all"}, missing + " cannot be read"},
        {{"flash", PathOf(""), "--all"}, PathOf("") + " cannot be read"},  // a folder
        {{"flash", oversized, "--all"}, oversized + " is too large: at most 1048576 bytes fit."},
        {{"flash", foreign, "--all"}, foreign + " is no firmware image"},
        {{"flash", empty, "--all"}, empty + " is no firmware image"},
        {{"image", missing}, missing + " cannot be read"},
        {{"image", oversized}, "is too large"},
        {{"flash", image, "--ip", "10.77.0.256"}, "--ip: '10.77.0.256' is not an IPv4 address"},
        {{"flash", image}, "no devices named"},
        {{"flash", image, "--all", "--report", PathOf("missing/report.json")},
         "the report cannot be written to " + PathOf("missing/report.json")},
        {{"identify", "--ip", "10.77.0.10", "--ip", "10.77.0"}, "--ip: '10.77.0' is not an IPv4 address"},
        {{"set-ip", "--all", "--address", "10.77.0.50", "--mask", "255.0.255.0"}, "--mask: '255.0.255.0'"},
        {{"screenshot", "--ip", "10.77.0.10.1", "--output", PathOf("s.bmp")}, "--ip: '10.77.0.10.1'"},
        {{"--interface", "10.99.0.1", "scan"}, "no usable network interface has the address 10.99.0.1"},
        {{"--interface", "10.99.0.1", "flash", image, "--all"},
         "no usable network interface has the address 10.99.0.1"},
        {{"--interface", "10.77.0.1.", "scan"}, "--interface: '10.77.0.1.' is not an IPv4 address"},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "5"}, "no macaddress.txt file is known"},
        {{"set-mac-serial", "--ip", "10.77.0.10", "--serial", "5", "--mac-file", missing}, missing},
        {{"scan", "--format", "yaml"}, "yaml"},
    };
    for (const auto& c : cases)
        ExpectBadInput(c.args, c.said);
    EXPECT_EQ(DatagramsReceived(), 0u) << "a device heard from nfu";
}

TEST_F(BadInputLabTest, PortHeldByAnotherProgram)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // Declared outside the block below, so that the port stays held after the namespace is left.
    std::unique_ptr<nfutest::PortHolder> holder;
    {
        // A socket belongs to the network namespace it is created in. The holder is therefore made
        // in the host's namespace, where it can collide with nfu's port, and the test then returns
        // to its own.
        nfulab::NetnsScope inside(Lab().HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        holder = std::make_unique<nfutest::PortHolder>();
    }
    ASSERT_TRUE(holder->Bound());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan"}, std::vector<std::string>{"flash", WriteFile("fw.dfu", MakeImage(600)),
                                                                     "--all"}}) {
        const NfuRun run = Nfu(args, 30000);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_NE(run.err.find("UDP port 6464 cannot be used"), std::string::npos) << run;
        // nfu's one sentence, not the window's advice to restart the computer.
        EXPECT_EQ(run.err.find("Firewall"), std::string::npos) << run;
        EXPECT_EQ(SplitLines(run.err).size(), 1u) << run;
    }
    EXPECT_EQ(DatagramsReceived(), 0u);

    // With the port released the same command succeeds, which shows that the holder alone was in
    // the way. For the one device the CSV has two lines, the heading and its row.
    holder.reset();
    const NfuRun free = Nfu({"scan", "--format", "csv"});
    EXPECT_EQ(free.status, 0) << free;
    EXPECT_EQ(SplitLines(free.out).size(), 2u) << free;
}

}  // namespace
}  // namespace nfuclitest
