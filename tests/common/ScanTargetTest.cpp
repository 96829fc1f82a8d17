// Reading scan targets: the forms a user writes, and what is refused before
// anything is sent.
#include "common/endpoint/ScanTarget.h"
#include "common/protocol/UpdateProtocol.h"

#include <gtest/gtest.h>

namespace {

// Feeds target texts to bxScanTargets and checks what comes out. Two tests walk tables through the
// static Parse, one of accepted forms and one of refused ones, and compare the parsed ends or the
// error text. The third fills a list with Assign and checks its counts, its lookup and that a
// failed Assign changes nothing.
TEST(ScanTargetTest, ReadsAddressesRangesAndBlocksAsTheHostAddressesTheyHold)
{
    const struct {
        const char* text;
        const char* first;
        const char* last;
    } cases[] = {
        {"10.20.3.255", "10.20.3.255", "10.20.3.255"},  // a directed broadcast: one datagram
        {" 10.20.3.7 ", "10.20.3.7", "10.20.3.7"},
        {"10.20.3.10-10.20.3.99", "10.20.3.10", "10.20.3.99"},
        {"10.20.3.10 - 10.20.3.10", "10.20.3.10", "10.20.3.10"},
        {"10.20.0.0/22", "10.20.0.1", "10.20.3.254"},   // without network and broadcast address
        {"10.20.1.77/24", "10.20.1.1", "10.20.1.254"},  // host bits ignored
        {"10.20.1.6/31", "10.20.1.6", "10.20.1.7"},
        {"10.20.1.6/32", "10.20.1.6", "10.20.1.6"},
        {"10.100.0.0/16", "10.100.0.1", "10.100.255.254"},
    };
    for (const auto& c : cases) {
        bxScanTarget target;
        wxString error;
        // ASSERT, because the ends compared below mean nothing after a failed parse.
        ASSERT_TRUE(bxScanTargets::Parse(c.text, target, error)) << c.text << ": " << error;
        EXPECT_EQ(bxProtocol::FormatAddress(target.first), c.first) << c.text;
        EXPECT_EQ(bxProtocol::FormatAddress(target.last), c.last) << c.text;
    }
}

TEST(ScanTargetTest, RefusesWhatIsNoTargetNamingIt)
{
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"300.1.1.1", "\"300.1.1.1\" is not a scan target"},
        {"10.1.1", "is not a scan target"},
        {"10.1.1.1.1", "is not a scan target"},
        {"10.1.1.-1", "is not a scan target"},
        {"10.1.1.1/33", "is not a scan target"},
        {"10.1.1.1/", "is not a scan target"},
        {"10.1.1.1/x", "is not a scan target"},
        {"10.1.1.1-", "is not a scan target"},
        {"host.example", "is not a scan target"},
        {"10.1.1.9-10.1.1.1", "The range 10.1.1.9-10.1.1.1 runs backwards"},
        {"10.0.0.0/7", "10.0.0.0/7 holds more than 65536 addresses"},
        {"10.0.0.0/15", "holds more than 65536 addresses"},
        {"10.0.0.1-10.1.0.1", "holds more than 65536 addresses"},
        {"255.255.255.255", "outside the addresses a device can have"},
        {"127.0.0.1", "outside the addresses a device can have"},
        {"0.0.0.9", "outside the addresses a device can have"},
        {"224.0.0.0/24", "outside the addresses a device can have"},
    };
    for (const auto& c : cases) {
        bxScanTarget target;
        wxString error;
        EXPECT_FALSE(bxScanTargets::Parse(c.text, target, error)) << c.text;
        EXPECT_NE(error.Find(c.says), wxNOT_FOUND) << c.text << ": " << error;
    }
}

TEST(ScanTargetTest, AListIsKeptWholeOrNotAtAllAndGivesEachAddressOnce)
{
    bxScanTargets targets;
    wxString error;
    ASSERT_TRUE(targets.Assign({"10.1.0.0/24", "10.1.0.10-10.1.0.11", "10.2.0.255"}, error)) << error;
    // The count adds up the entries, overlaps included: 254 hosts of the /24, 2 of the range and 1
    // single address. Addresses() drops the two repeats.
    EXPECT_EQ(targets.AddressCount(), 257u);
    const std::vector<uint32_t> addresses = targets.Addresses();
    EXPECT_EQ(addresses.size(), 255u);  // the range lies inside the block
    EXPECT_EQ(bxProtocol::FormatAddress(addresses.back()), "10.2.0.255");
    EXPECT_TRUE(targets.Contains(bxProtocol::ParseAddress("10.1.0.200")));
    EXPECT_FALSE(targets.Contains(bxProtocol::ParseAddress("10.1.1.1")));

    // A block of 65,534 hosts and three more addresses: over the limit, and
    // the list is left as it was.
    EXPECT_TRUE(bxScanTargets().Assign({"10.4.0.0/16", "10.6.0.1", "10.6.0.2"}, error)) << error;
    // 65534 + 3 = 65537 is refused, while the call above came to exactly 65536 and passed. That
    // one filled a temporary, so targets still holds its first list.
    EXPECT_FALSE(targets.Assign({"10.4.0.0/16", "10.6.0.1", "10.6.0.2", "10.6.0.3"}, error));
    EXPECT_NE(error.Find("more than 65536"), wxNOT_FOUND) << error;
    EXPECT_EQ(targets.Texts(), (std::vector<wxString>{"10.1.0.0/24", "10.1.0.10-10.1.0.11", "10.2.0.255"}));
    // The valid entry ahead of the bad one must not be taken either.
    EXPECT_FALSE(targets.Assign({"10.4.0.0/24", "bad"}, error));
    EXPECT_EQ(targets.Targets().size(), 3u);
}

}  // namespace
