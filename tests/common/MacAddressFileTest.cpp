// Reading macaddress.txt: which entry a platform and serial find, which
// lines count, and what the MAC bytes become.
#include "common/support/MacAddressFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Found {
    bool matched;
    std::string name;  // UTF-8
    // The first three MAC bytes are not part of the result, so these tests do not check them.
    uint32_t mac;      // bytes 3-5 as 0xBBCCDD
};

// Searches the bytes and turns a match into the MAC bytes a device would get. Without a match the
// name is empty and the number 0, so a case can compare all three fields either way.
Found Find(const std::string& file, uint32_t platform, uint32_t serial)
{
    bxMacAddressSearch result;
    bxMacAddressFile::SearchBytes(file.data(), file.size(), platform, serial, result);
    if (!result.matched)
        return {false, "", 0};
    uint8_t mac[6] = {};
    // The offset counts from 1 at the entry's first serial: serial 100 in a range starting at 100
    // gives 1, and base 2A0000 becomes 2A0001.
    bxMacAddressFile::AssignMac(mac, result.match.base, serial - result.match.firstSerial + 1);
    return {true, std::string(result.match.name.utf8_str()), uint32_t(mac[3]) << 16 | uint32_t(mac[4]) << 8 | mac[5]};
}

// Serials 1 to 500 of platform 12. It ends with a line end, so more lines can be appended
// directly.
const std::string kController = "macitem = \"Controller\", 2A0000, 1, 500, 12\n";

TEST(MacAddressFileTest, FindsTheFirstEntryWhoseRangeHoldsTheSerial)
{
    struct Case {
        const char* what;
        std::string file;
        uint32_t platform, serial;
        Found expected;
    };
    const std::string defaults = "macitem = \"Node\", 100000, 0, 0, 7\n";
    // Serials 50 to 100 fit both entries. Serial 60 takes the first, giving 0x3C; serial 120 fits
    // only the second, giving 120 - 50 + 1 = 71, which is 0x47.
    const std::string overlapping = "macitem=\"First\",110000,1,100,3\nmacitem=\"Second\",220000,50,150,3\n";
    // Expected values are base OR offset: serial 500 is 0x1F4, so 2A0000 gives 2A01F4. In the case
    // with base 2A00F0, offset 18 is 0x12, and F0 OR 12 is F2, where adding would carry and give
    // 2A0102. A range written as 0, 0 stands for 1 to 4000.
    const Case cases[] = {
        {"first serial", kController, 12, 1, {true, "Controller", 0x2A0001}},
        {"last serial", kController, 12, 500, {true, "Controller", 0x2A01F4}},
        {"above the range", kController, 12, 501, {false, "", 0}},
        {"another platform", kController, 13, 5, {false, "", 0}},
        {"0 means 1", defaults, 7, 1, {true, "Node", 0x100001}},
        {"0 means 4000", defaults, 7, 4000, {true, "Node", 0x100FA0}},
        {"beyond 4000", defaults, 7, 4001, {false, "", 0}},
        {"base 12 00 00, serial 1", "macitem = \"X\", 120000, 1, 10, 2\n", 2, 1, {true, "X", 0x120001}},
        {"low bits are ORed, not added", "macitem = \"X\", 2A00F0, 1, 300, 2\n", 2, 18, {true, "X", 0x2A00F2}},
        {"offset counts from the first serial", "macitem = \"X\", 2A0000, 100, 300, 2\n", 2, 100, {true, "X", 0x2A0001}},
        {"first match wins", overlapping, 3, 60, {true, "First", 0x11003C}},
        {"later entry when the first ends", overlapping, 3, 120, {true, "Second", 0x220047}},
        {"0x prefix and lower case", "macitem = \"X\", 0x2a0000, 1, 9, 4\n", 4, 2, {true, "X", 0x2A0002}},
        {"empty file", "", 12, 1, {false, "", 0}},
        {"no entries", "// only a comment\n\nsomething else\n", 12, 1, {false, "", 0}},
    };
    for (const Case& c : cases) {
        const Found found = Find(c.file, c.platform, c.serial);
        EXPECT_EQ(found.matched, c.expected.matched) << c.what;
        EXPECT_EQ(found.name, c.expected.name) << c.what;
        EXPECT_EQ(found.mac, c.expected.mac) << std::hex << c.what;
    }
}

TEST(MacAddressFileTest, LinesCommentsAndBlanks)
{
    struct Case {
        const char* what;
        std::string file;
        bool matched;
    };
    // A line may end in LF, CR LF, a lone CR or the end of the file. The lone CR matters most
    // after a comment: if it did not end the line, the entry behind it would be swallowed.
    const Case cases[] = {
        {"a commented entry", "// " + kController, false},
        {"indented comment", "   //" + kController, false},
        {"indented entry", "   \t" + kController, true},
        {"blanks around every value", "macitem   =   \"Controller\"  ,  2A0000 ,1 ,  500,   12   \n", true},
        {"CR LF line ends", "// note\r\n\r\n" + std::string("macitem = \"Controller\", 2A0000, 1, 500, 12\r\n"), true},
        {"CR line ends", "// note\rmacitem = \"Controller\", 2A0000, 1, 500, 12\r", true},
        {"no line end at the end", "// note\nmacitem = \"Controller\", 2A0000, 1, 500, 12", true},
        {"comment ends at CR", "// note\r" + kController, true},
        {"a line that does not start with macitem", "item = \"Controller\", 2A0000, 1, 500, 12\n", false},
        {"no equals sign", "macitem \"Controller\", 2A0000, 1, 500, 12\n", false},
    };
    // Platform 12 and serial 7 fit the entry in every case, so only the way the line is written
    // decides.
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.file, 12, 7).matched, c.matched) << c.what;
}

TEST(MacAddressFileTest, VoidEntriesAreSkippedAndTheSearchGoesOn)
{
    // Each line has one defect: a wrong number of values, a bad or empty number, or one out of
    // range. Apart from that defect they resemble a usable entry.
    const char* const voidLines[] = {
        "macitem = \"Four\", 2A0000, 1, 500\n",
        "macitem = \"Six\", 2A0000, 1, 500, 12, 1\n",
        "macitem = \"Hex\", 2G0000, 1, 500, 12\n",
        "macitem = \"Hex\", , 1, 500, 12\n",
        "macitem = \"Hex\", 0x, 1, 500, 12\n",
        "macitem = \"Big\", 80000000, 1, 500, 12\n",  // beyond a signed 32-bit number
        "macitem = \"Gap\", 2A 0000, 1, 500, 12\n",
        "macitem = \"Serial\", 2A0000, one, 500, 12\n",
        "macitem = \"Serial\", 2A0000, 1, 5x0, 12\n",
        "macitem = \"Serial\", 2A0000, -1, 500, 12\n",
        "macitem = \"Platform\", 2A0000, 1, 500, \n",
        "macitem = \"Platform\", 2A0000, 1, 500, 99999999999\n",
    };
    for (const char* line : voidLines) {
        bxMacAddressEntry entry;
        // ParseEntry gets a single line without its line end, so Trim removes it here.
        EXPECT_FALSE(bxMacAddressFile::ParseEntry(wxString(line).Trim(), entry)) << line;
        // The void line comes first and the good entry after it. A void line taken by mistake,
        // such as "Four" for platform 12, would show up as the wrong name, and a search that
        // stopped there would find nothing.
        const Found found = Find(std::string(line) + "macitem = \"Good\", 330000, 1, 500, 12\n", 12, 3);
        EXPECT_EQ(found.name, "Good") << line;
        EXPECT_EQ(found.mac, 0x330003u) << line;
    }
    bxMacAddressEntry entry;
    // The base is read as a signed number, so a minus sign is allowed here, though the list above
    // has it refused for a serial. 7FFFFFFF is the largest base, one below the void 80000000.
    EXPECT_TRUE(bxMacAddressFile::ParseEntry("macitem = \"Low\", -7FFFFFFF, 1, 2, 3", entry));
    EXPECT_TRUE(bxMacAddressFile::ParseEntry("macitem = \"High\", 7FFFFFFF, 1, 2, 3", entry));
}

TEST(MacAddressFileTest, GenericEntriesAreCollectedAboveTheMatchAndNeverMatch)
{
    // Platform 0 marks an entry as generic. One of these is void and must not be listed, and one
    // stands after the match, where the first search no longer reads.
    const std::string file =
        "macitem = \"Generic A\", 500000, 1, 100, 0\n"
        "macitem = \"Void generic\", XYZ, 1, 100, 0\n"
        "macitem = \"Generic B\", 600000, 0, 0, 0\n" +
        kController + "macitem = \"Generic after\", 700000, 1, 100, 0\n";
    bxMacAddressSearch result;
    bxMacAddressFile::SearchBytes(file.data(), file.size(), 12, 5, result);
    EXPECT_TRUE(result.matched);
    ASSERT_EQ(result.generic.size(), 2u);
    EXPECT_EQ(result.generic[0].name, "Generic A");
    EXPECT_EQ(result.generic[1].name, "Generic B");
    EXPECT_EQ(result.generic[1].base, 0x600000u);
    // The 0 in the file is already replaced by 1 in the collected entry.
    EXPECT_EQ(result.generic[1].firstSerial, 1u);

    // Uses the same result object again on purpose: a search must clear what the last one left, or
    // `matched` would stay true and the list would hold 5 entries.
    bxMacAddressFile::SearchBytes(file.data(), file.size(), 0, 5, result);
    EXPECT_FALSE(result.matched) << "a device of platform 0 does not take a generic entry";
    EXPECT_EQ(result.generic.size(), 3u) << "without a match every generic entry is listed";
}

TEST(MacAddressFileTest, TracesEveryLineThatIsNotACommentUntilTheMatch)
{
    // "Other" covers serial 4 but belongs to platform 3, so the search goes on past it. Its
    // trailing blanks and CR must not appear in the trace, and empty or blank lines are not traced
    // at all.
    const std::string file = "// header\n\n  \t \nmacitem = \"Other\", 110000, 1, 9, 3  \r\nnoise\n" + kController +
                             "after the match\n";
    // The trace goes to standard output. The capture must be fetched before another can start.
    testing::internal::CaptureStdout();
    Find(file, 12, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Line: macitem = \"Other\", 110000, 1, 9, 3\n"
              "Line: noise\n"
              "Line: macitem = \"Controller\", 2A0000, 1, 500, 12\n");
}

TEST(MacAddressFileTest, BadBytesAreReadAsLatin1AndDoNotStopTheSearch)
{
    // E8 followed by "r" is not valid UTF-8. Read as Latin-1 it is U+00E8, which is C3 A8 in the
    // UTF-8 name expected below.
    std::string file = "macitem = \"Lumi\xE8re\", 2A0000, 1, 500, 12\n";
    EXPECT_EQ(Find(file, 12, 1).name, "Lumi\xC3\xA8re");

    std::string binary;
    // 37 is odd, so the 4096 steps produce every byte value 16 times, zeros and line ends
    // included.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>((i * 37) & 0xFF));
    binary += std::string(100000, 'x') + "\n";           // one very long line
    // Its platform and range fit the search below, so it would be found before the good entry if
    // it were accepted.
    binary += "macitem = \"" + std::string(5000, 'n') + "\", 2A0000, 1, 500, 12\n";  // an entry too long to trust
    // The explicit length keeps the zero bytes; without it the string would end at the first one.
    binary += std::string("\0\0\0\n", 4);
    testing::internal::CaptureStdout();
    const Found found = Find(binary + kController, 12, 2);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(found.matched);
    EXPECT_EQ(found.name, "Controller");
    EXPECT_EQ(found.mac, 0x2A0002u);
    // The line of 100000 characters alone would exceed these 65536 bytes if it were traced in
    // full.
    EXPECT_LT(trace.size(), 64u * 1024) << "long lines are cut in the trace";
}

}  // namespace
