// The adapter list: encoding of addresses, the capacity rule, and the walk
// over the system's adapters.
#include "Network/AdapterList.h"
#include "lab/NetnsScope.h"
#include "Network/AdapterRecord.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// The value's bytes from the least to the most significant.
std::vector<int> LowToHighBytes(uint32_t value)
{
    return {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24)};
}

TEST(AdapterAddressTest, EncodesDottedTextFirstNumberInLowestByte)
{
    struct Case {
        const char* text;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {"192.168.1.10", {192, 168, 1, 10}},
        {"255.255.255.0", {255, 255, 255, 0}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"10.0.0.1", {10, 0, 0, 1}},
        {"10.x.0.1", {10, 0, 0, 1}},       // a part that is no number reads as 0
        {"10.0.1", {10, 0, 1, 0}},          // missing parts read as 0
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},        // a fifth part is ignored
        {"300.1.1.1", {300 & 0xFF, 1, 1, 1}},  // only the low 8 bits of a number count
        // A huge number (10^20 - 1, which is 255 modulo 256) spills into no other byte.
        {"99999999999999999999.1.2.3", {255, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LowToHighBytes(bxEncodeAdapterAddress(c.text)), c.bytes);
    }
    EXPECT_EQ(bxAdapterAddressToHostOrder(bxEncodeAdapterAddress("192.168.1.10")), 0xC0A8010Au);
}

class FillAdapterListTest : public testing::Test {
protected:
    static std::vector<bxAdapterRecord> Records(int count)
    {
        std::vector<bxAdapterRecord> records;
        for (int i = 0; i < count; ++i)
            records.push_back({wxString::Format("eth%d", i), wxString::Format("10.0.%d.1", i), "255.255.0.0"});
        return records;
    }

    wxArrayString descriptions;
    uint32_t addresses[12];
    uint32_t masks[12];

    void SetUp() override
    {
        descriptions.Add("left over from an earlier call");
        std::memset(addresses, 0xAB, sizeof addresses);
        std::memset(masks, 0xAB, sizeof masks);
    }
};

TEST_F(FillAdapterListTest, CapacityLimitsTheAdaptersReported)
{
    wxArrayString& result = bxFillAdapterList(Records(12), descriptions, addresses, 10, masks);
    EXPECT_EQ(&result, &descriptions);
    ASSERT_EQ(descriptions.GetCount(), 10u);
    EXPECT_EQ(descriptions[0], "eth0");
    EXPECT_EQ(descriptions[9], "eth9");
    EXPECT_EQ(LowToHighBytes(addresses[9]), (std::vector<int>{10, 0, 9, 1}));
    EXPECT_EQ(LowToHighBytes(masks[9]), (std::vector<int>{255, 255, 0, 0}));
    // Nothing is written beyond the capacity.
    EXPECT_EQ(addresses[10], 0xABABABABu);
    EXPECT_EQ(masks[10], 0xABABABABu);
}

TEST_F(FillAdapterListTest, FewerAdaptersLeaveTheRestZeroAndMasksAreOptional)
{
    bxFillAdapterList(Records(2), descriptions, addresses, 10, nullptr);
    ASSERT_EQ(descriptions.GetCount(), 2u);
    EXPECT_EQ(descriptions[1], "eth1");
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(addresses[i], 0u) << i;
    EXPECT_EQ(masks[0], 0xABABABABu);  // not asked for, not touched
}

TEST_F(FillAdapterListTest, NoAdaptersOrNoCapacityGiveAnEmptyResult)
{
    bxFillAdapterList({}, descriptions, addresses, 10, masks);
    EXPECT_TRUE(descriptions.IsEmpty());
    EXPECT_EQ(addresses[0], 0u);
    EXPECT_EQ(masks[9], 0u);

    SetUp();
    bxFillAdapterList(Records(3), descriptions, addresses, 0, masks);
    EXPECT_TRUE(descriptions.IsEmpty());
    EXPECT_EQ(addresses[0], 0xABABABABu);
}

// Runs `body` on a thread of its own inside a fresh network namespace (the
// commands it starts inherit it); false when this machine does not allow it.
bool RunInOwnNetworkNamespace(const std::function<void()>& body)
{
    bool entered = false;
    std::thread thread([&] {
        nfulab::NetnsScope fresh(nfulab::FreshNetns{});
        entered = fresh.Ok();
        if (entered)
            body();
    });
    thread.join();
    return entered;
}

bool RunCommand(const char* command) { return std::system(command) == 0; }

// Adapters of a namespace of the test's own: the system's order, the first
// IPv4 entry of an adapter with two, 0.0.0.0 for one without IPv4, no
// loopback, and the capacity.
TEST(GetAdapterListTest, WalksTheSystemAdapters)
{
    const bool ran = RunInOwnNetworkNamespace([] {
        ASSERT_TRUE(RunCommand("ip link set lo up && "
                        "ip link add nfa0 type veth peer name nfa1 && "
                        "ip link add nfb0 type veth peer name nfb1 && "
                        "ip link set nfa1 up && ip link set nfb0 up && "
                        "ip addr add 10.1.0.5/16 dev nfa1 && ip addr add 10.2.0.5/24 dev nfa1 && "
                        "ip -6 addr add fd00::1/64 dev nfb0 && "
                        "ip addr add 192.168.7.9/24 dev nfb1"));
        std::vector<wxString> expected = {"nfa0", "nfa1", "nfb0", "nfb1"};
        std::sort(expected.begin(), expected.end(), [](const wxString& a, const wxString& b) {
            return if_nametoindex(a.c_str()) < if_nametoindex(b.c_str());
        });

        wxArrayString descriptions;
        uint32_t addresses[10];
        uint32_t masks[10];
        GetAdapterList(descriptions, addresses, 10, masks);
        ASSERT_EQ(std::vector<wxString>(descriptions.begin(), descriptions.end()), expected);
        auto at = [&](const char* name) {
            return static_cast<size_t>(std::find(expected.begin(), expected.end(), name) - expected.begin());
        };
        EXPECT_EQ(LowToHighBytes(addresses[at("nfa1")]), (std::vector<int>{10, 1, 0, 5}));
        EXPECT_EQ(LowToHighBytes(masks[at("nfa1")]), (std::vector<int>{255, 255, 0, 0}));
        EXPECT_EQ(addresses[at("nfa0")], 0u);  // no address at all
        EXPECT_EQ(addresses[at("nfb0")], 0u);  // IPv6 only
        EXPECT_EQ(masks[at("nfb0")], 0u);
        EXPECT_EQ(LowToHighBytes(addresses[at("nfb1")]), (std::vector<int>{192, 168, 7, 9}));
        EXPECT_EQ(addresses[4], 0u);

        GetAdapterList(descriptions, addresses, 3, nullptr);
        ASSERT_EQ(descriptions.GetCount(), 3u);
        EXPECT_EQ(descriptions[2], expected[2]);
    });
    if (!ran)
        GTEST_SKIP() << "cannot make a network namespace here (needs root)";
}

// The machine's own adapters, as far as a test can rely on them: the list
// is never longer than the capacity and never names the loopback adapter.
TEST(GetAdapterListTest, SystemListLeavesOutLoopbackAndKeepsCapacity)
{
    wxArrayString descriptions;
    uint32_t addresses[2];
    uint32_t masks[2];
    GetAdapterList(descriptions, addresses, 2, masks);
    EXPECT_LE(descriptions.GetCount(), 2u);
    for (const wxString& name : descriptions)
        EXPECT_NE(name, "lo");
    for (size_t i = 0; i < descriptions.GetCount(); ++i)
        EXPECT_NE(addresses[i] & 0xFF, 127u) << descriptions[i];
}

}  // namespace
