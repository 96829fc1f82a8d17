// The compact binary form: value records byte for byte, the reader on bad
// input, and whole objects as nested category records.
#include "../Object/SampleObjects.h"
#include "TestTexts.h"
#include "PropertyGridBaseClasses/BoolProperty.h"
#include "PropertyGridBaseClasses/IntProperty.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using nfutest::Hex;
using nfutest::SampleDevice;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks the binary form from single records up to whole objects. A record is a header byte,
// extension bytes where needed, and the payload: the high half of the header gives the length, the
// low half the step from the previous index. A half of C or D means that the number follows in one
// or two bytes, high byte first. The byte 10 restarts the index count at 0 and 00 ends a list.
// Writer and reader are tested against fixed bytes first, then against each other with small
// buffers and cut input, and last through SampleDevice, whose categories are nested lists.
TEST(ValueRecordTest, IntegerRecordsUseTheFewestBytesThatKeepTheSign)
{
    // The top bit of the first byte is the sign, so 128 needs 00 80, as 80 alone reads back as
    // -128. For the same reason 0x00FFFFFF takes four bytes: FF FF FF would be -1.
    struct Case {
        int32_t value;
        const char* record;
    } const cases[] = {
        {0, "11 00"},          {127, "11 7F"},          {-128, "11 80"},      {128, "21 00 80"},
        {-129, "21 FF 7F"},    {32767, "21 7F FF"},     {-32769, "31 FF 7F FF"},
        {8388608, "41 00 80 00 00"},                    {-1, "11 FF"},        {0x00FFFFFF, "41 00 FF FF FF"},
    };
    for (const Case& test : cases) {
        bxValueRecordWriter writer;
        ASSERT_TRUE(writer.WriteInteger(1, test.value));
        EXPECT_EQ(Hex(writer.GetBytes()), test.record) << test.value;
        const Bytes& bytes = writer.GetBytes();
        // One byte is skipped because index 1 and lengths up to 4 fit into the header without
        // extension bytes.
        EXPECT_EQ(bxValueRecordReader::ReadInteger(bytes.data() + 1, bytes.size() - 1), test.value);
    }
}

TEST(ValueRecordTest, IndexDeltasLengthsAndTheRestartMarker)
{
    bxValueRecordWriter writer;
    ASSERT_TRUE(writer.WriteInteger(1, 0));
    ASSERT_TRUE(writer.WriteInteger(300, 5));   // delta 299: two extension bytes
    ASSERT_TRUE(writer.WriteInteger(20, 6));    // not greater: restart, delta 20
    ASSERT_TRUE(writer.WriteInteger(20, 7));    // equal: restart again
    const Bytes twelve(12, 0xAA);
    ASSERT_TRUE(writer.WriteRecord(32, twelve.data(), twelve.size()));  // delta 12, length 12
    ASSERT_TRUE(writer.Finish());
    // 1D 01 2B 05 is length 1, a step in two bytes (0x012B = 299) and the value 5. In 10 1C 14 06
    // the marker sets the previous index to 0, so the step is the index itself, 0x14 = 20.
    EXPECT_EQ(Hex(writer.GetBytes()),
              "11 00 1D 01 2B 05 10 1C 14 06 10 1C 14 07 CC 0C 0C AA AA AA AA AA AA AA AA AA AA AA AA 00");

    const Bytes bytes = writer.GetBytes();
    bxValueRecordReader reader(bytes.data(), bytes.size());
    std::vector<int64_t> indices;
    bxValueRecord record;
    while (reader.Next(record))
        indices.push_back(record.index);
    // The reader adds the steps up again: 1, 1 + 299 = 300, 20 after each restart, 20 + 12 = 32.
    EXPECT_EQ(indices, (std::vector<int64_t>{1, 300, 20, 20, 32}));
}

TEST(ValueRecordTest, WriterRefusesWhatItCannotPlace)
{
    // The capacity includes the end mark, so three bytes are left for records.
    bxValueRecordWriter writer(4);
    EXPECT_FALSE(writer.WriteInteger(0, 1));   // index 0 cannot be written
    EXPECT_FALSE(writer.WriteInteger(-3, 1));
    EXPECT_TRUE(writer.WriteInteger(1, 128));  // 3 bytes
    // A refused index does not count as a cut; WasCut reports lack of room and nothing else.
    EXPECT_FALSE(writer.WasCut());
    EXPECT_FALSE(writer.WriteInteger(2, 1));   // 2 more do not fit with the end mark
    EXPECT_TRUE(writer.WasCut());
    EXPECT_TRUE(writer.Finish());              // the end mark does
    // A list is closed once. A second end mark is refused and adds no byte.
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(Hex(writer.GetBytes()), "21 00 80 00");

    bxValueRecordWriter texts;
    EXPECT_TRUE(texts.WriteText(1, wxString('a', 400)));
    EXPECT_FALSE(texts.WriteText(2, wxString('a', 401)));
    // The limit of 400 counts bytes and not characters: 201 characters of two bytes each are too
    // many.
    EXPECT_FALSE(texts.WriteText(3, wxString(wxUniChar(0xE9), 201)));  // 402 bytes in UTF-8
    EXPECT_EQ(texts.GetBytes().size(), 1u + 2u + 400u);
    EXPECT_FALSE(texts.WasCut());  // refused for its length, not for room
    // D1 is a length in two extension bytes and a step of 1; 01 90 is 400.
    EXPECT_EQ(Hex(Bytes(texts.GetBytes().begin(), texts.GetBytes().begin() + 3)), "D1 01 90");
}

// The paths ("3/9/1") of the records of a list, in reading order; the
// records at the paths in `nested` are read as nested lists.
void ReadPaths(const uint8_t* data, size_t size, const std::string& prefix, const std::set<std::string>& nested,
               std::vector<std::string>& paths)
{
    bxValueRecordReader reader(data, size);
    bxValueRecord record;
    while (reader.Next(record)) {
        const std::string path = prefix + std::to_string(record.index);
        paths.push_back(path);
        // The caller has to say which records are lists, as the index, payload and length read
        // here do not tell. A list's own path is added before those of its records.
        if (nested.count(path))
            ReadPaths(record.payload, record.length, path + "/", nested, paths);
    }
}

TEST(ValueRecordTest, NearAFullBufferTheRecordsThatFitAreWrittenInListsThatCanBeClosed)
{
    // List 3 comes after record 5 (a restart marker), holds texts that
    // take it past 256 bytes (a second length extension byte), a nested list
    // 9 and a record whose delta needs extension bytes.
    const auto write = [](bxValueRecordWriter& writer) {
        // Holds the paths whose write returned true. A list is noted when EndList succeeds, and so
        // after the records in it.
        std::vector<std::string> accepted;
        const auto note = [&accepted](bool written, const std::string& path) {
            if (written)
                accepted.push_back(path);
        };
        note(writer.WriteInteger(5, 1), "5");
        writer.BeginList(3);
        // Texts of 7, 14 up to 56 characters: 252 bytes of text and 15 of headers, together 267.
        // The list passes 256 bytes with the eighth text.
        for (int i = 1; i <= 8; ++i)
            note(writer.WriteText(i, wxString('a', 7 * i)), "3/" + std::to_string(i));
        writer.BeginList(9);
        note(writer.WriteInteger(1, 100), "3/9/1");
        note(writer.WriteInteger(2, 200), "3/9/2");
        note(writer.WriteText(3, "0.500000"), "3/9/3");
        note(writer.EndList(), "3/9");
        note(writer.WriteText(300, "tail"), "3/300");
        note(writer.EndList(), "3");
        EXPECT_TRUE(writer.Finish());
        // Writing notes a list after its records and ReadPaths puts it before them, so both sides
        // are sorted before they are compared.
        std::sort(accepted.begin(), accepted.end());
        return accepted;
    };
    bxValueRecordWriter unlimited;
    const std::vector<std::string> everything = write(unlimited);
    // Record 5, eight texts, three records in list 9, list 9 itself, record 300 and list 3.
    ASSERT_EQ(everything.size(), 15u);
    EXPECT_FALSE(unlimited.WasCut());
    const size_t fullSize = unlimited.GetBytes().size();
    // Makes sure that the capacities below cross the size at which the length of list 3 needs its
    // second extension byte.
    ASSERT_GT(fullSize, 260u);

    // Capacity 1 has room for the end mark alone; with the full size nothing may be cut.
    for (size_t capacity = 1; capacity <= fullSize; ++capacity) {
        bxValueRecordWriter writer(capacity);
        const std::vector<std::string> accepted = write(writer);
        const Bytes& bytes = writer.GetBytes();
        ASSERT_LE(bytes.size(), capacity);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), 0x00) << capacity;  // closed
        EXPECT_EQ(writer.WasCut(), capacity < fullSize) << capacity;

        // Every record the writer accepted reads back, and nothing else.
        std::vector<std::string> read;
        ReadPaths(bytes.data(), bytes.size(), "", {"3", "3/9"}, read);
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, accepted) << capacity;
    }
}

TEST(ValueRecordTest, ReaderStopsAtTheEndOfEveryBadList)
{
    // The count covers the records in front of the bad spot, which are still delivered. In the
    // last case the header 01 has length 0: an empty record that counts, which makes two.
    struct Case {
        const char* what;
        Bytes bytes;
        size_t records;
    } const cases[] = {
        {"empty", {}, 0},
        {"end mark", {0x00, 0x11, 0x01}, 0},
        {"other low-nibble-0 byte", {0x11, 0x01, 0x20, 0x11, 0x01}, 1},
        {"payload past the end", {0x11, 0x01, 0x51, 0x01, 0x02}, 1},
        {"delta extension past the end", {0x0F, 0x01, 0x02}, 0},
        {"length extension past the end", {0xF1, 0x00, 0x00}, 0},
        {"huge length", {0xF1, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 0},
        {"only restart markers", {0x10, 0x10, 0x10}, 0},
        {"records without end mark", {0x11, 0x01, 0x01}, 2},
    };
    for (const Case& test : cases) {
        bxValueRecordReader reader(test.bytes.data(), test.bytes.size());
        bxValueRecord record;
        size_t count = 0;
        while (reader.Next(record)) {
            ++count;
            // A payload may end exactly at the end of the data but not beyond it, whatever length
            // the header claims.
            EXPECT_LE(record.payload + record.length, test.bytes.data() + test.bytes.size()) << test.what;
        }
        EXPECT_EQ(count, test.records) << test.what;
        // Once the list has ended, further calls must go on returning false.
        EXPECT_FALSE(reader.Next(record)) << test.what;
    }
    // Without data the given size of 10 must not be believed.
    bxValueRecordReader none(nullptr, 10);
    bxValueRecord record;
    EXPECT_FALSE(none.Next(record));
}

TEST(ValueRecordTest, PayloadDecoding)
{
    // An empty payload reads as 0, and its pointer may then be null.
    EXPECT_EQ(bxValueRecordReader::ReadInteger(nullptr, 0), 0);
    const Bytes five = {0x01, 0x02, 0x03, 0x04, 0x05};
    // With more than four bytes the last four count: the leading 01 is dropped.
    EXPECT_EQ(bxValueRecordReader::ReadInteger(five.data(), five.size()), 0x02030405);
    const std::string longText(600, 'x');
    // Reading stops at 511 characters, which is above the 400 bytes the writer accepts.
    EXPECT_EQ(bxValueRecordReader::ReadText(reinterpret_cast<const uint8_t*>(longText.data()), longText.size()).length(),
              511u);
    const std::string utf8 = "gr\xC3\xBC\xC3\x9F";
    EXPECT_EQ(bxValueRecordReader::ReadText(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()),
              wxString::FromUTF8("gr\xC3\xBC\xC3\x9F"));
}

TEST(ValueRecordTest, FindWalksOnOrStartsAgain)
{
    bxValueRecordWriter writer;
    writer.WriteInteger(2, 20);
    writer.WriteInteger(5, 50);
    writer.WriteInteger(9, 90);
    const Bytes bytes = writer.GetBytes();
    bxValueRecordReader reader(bytes.data(), bytes.size());
    bxValueRecord record;
    // Find walks forward past record 2. The next search asks for an index that lies behind, so the
    // reader has to begin again at the front.
    ASSERT_TRUE(reader.Find(5, record));
    EXPECT_EQ(bxValueRecordReader::ReadInteger(record.payload, record.length), 50);
    ASSERT_TRUE(reader.Find(2, record));
    EXPECT_EQ(bxValueRecordReader::ReadInteger(record.payload, record.length), 20);
    // The walk meets 5 and then 9, and an index in between is reported as missing.
    EXPECT_FALSE(reader.Find(7, record));
}

TEST(ValueRecordTest, ObjectFormNestsOneListPerCategory)
{
    SampleDevice device("Lamp", "1.5", "10.0.0.1", "-", 7);
    // C1 16 is the category at index 1 with 22 bytes: Lamp (5 with its header), 1.5 (4), the
    // address text (9), and two bytes each for the serial and the platform. The final 00 closes
    // the outer list; the category has no end mark of its own.
    EXPECT_EQ(Hex(device.SaveToBinary()),
              "C1 16 41 4C 61 6D 70 31 31 2E 35 81 31 30 2E 30 2E 30 2E 31 11 2D 11 07 00");
    // The structure form leaves the values out: one record with the single byte 00, then the end
    // mark.
    EXPECT_EQ(Hex(device.SaveToBinary(bxBinaryMode::Structure)), "11 00 00");

    bxPropertyList listed;
    listed.Append(&device.m_Serial);
    listed.Append(&device.m_Platform);
    // Properties keep their index when others are left out. The serial is still number 4, hence
    // the header 14, and the platform follows with a step of 1.
    EXPECT_EQ(Hex(device.SaveToBinary(bxBinaryMode::Listed, &listed)), "41 14 2D 11 07 00");

    device.m_Firmware.SetFlags(device.m_Firmware.GetFlags() | bxPROP_NO_BINARY);
    EXPECT_EQ(Hex(device.SaveToBinary(bxBinaryMode::Listed, &listed)), "41 14 2D 11 07 00");
    // The firmware's index is not given to another property: the address now follows the name with
    // a step of 2 (82), and the category shrinks from 22 to 18 bytes.
    EXPECT_EQ(Hex(device.SaveToBinary()), "C1 12 41 4C 61 6D 70 82 31 30 2E 30 2E 30 2E 31 11 2D 11 07 00");
}

// Two categories, with a boolean and an integer in the second one.
class TwoCategories : public SampleDevice {
public:
    TwoCategories() : m_Settings(this, "Settings"), m_On(this, "On"), m_Level(this, "Level")
    {
        // AddProperty names no category, so the order of the calls counts: the category goes first
        // and the two properties after it.
        AddProperty(&m_Settings);
        AddProperty(&m_On);
        AddProperty(&m_Level);
    }
    bxCategoryProperty m_Settings;
    bxBoolProperty m_On;
    bxIntProperty m_Level;
};

TEST(ValueRecordTest, ObjectFormReadsBackIntoTheSameProperties)
{
    TwoCategories written;
    written.m_Name.SetValue(wxString::FromUTF8("Gr\xC3\xBCn"));
    // As a signed 32-bit number this is -1, so the check after reading shows that it comes back
    // unsigned.
    written.m_Platform.SetValue(4294967295u);
    written.m_On.SetValue(true);
    written.m_Level.SetValue(-70000);
    const Bytes bytes = written.SaveToBinary();

    TwoCategories read;
    // Clears the flags so that those checked below come from loading and not from construction.
    read.ClearChanged();
    read.LoadFromBinary(bytes.data(), bytes.size());
    EXPECT_EQ(read.Name(), written.Name());
    EXPECT_EQ(read.m_Platform.GetValue(), 4294967295u);
    EXPECT_TRUE(read.m_On.GetValue());
    EXPECT_EQ(read.m_Level.GetValue(), -70000);
    EXPECT_TRUE(read.m_Level.IsChanged());
    EXPECT_FALSE(read.m_Firmware.IsChanged());  // equal values leave the flag alone

    // Reading stops cleanly at every cut; what was read stays read.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // Nothing is compared in this loop. It passes when each load returns from a list that ends
        // too early, down to one of no bytes.
        TwoCategories partial;
        partial.LoadFromBinary(bytes.data(), length);
    }
}

TEST(ValueRecordTest, ATextTooLongForARecordIsReportedAndTheRestWritten)
{
    SampleDevice device("Lamp", wxString('v', 401), "-", "-", 3);
    bxValueRecordWriter writer;
    // False reports that something is missing, but the buffer still holds a usable list with the
    // other records.
    EXPECT_FALSE(device.SaveToBinary(writer));
    SampleDevice read;
    read.LoadFromBinary(writer.GetBytes().data(), writer.GetBytes().size());
    EXPECT_EQ(read.Name(), "Lamp");
    // The refused text leaves no trace in the list, so the new device keeps the "-" it started
    // with.
    EXPECT_EQ(read.m_Firmware.GetValue(), "-");
    EXPECT_EQ(read.m_Platform.GetValue(), 3u);

    bxValueRecordWriter small(10);
    EXPECT_FALSE(SampleDevice("Lamp").SaveToBinary(small));
}

TEST(ValueRecordTest, ACutObjectFormKeepsTheRecordsThatFitInItsCategory)
{
    // The category grows past 256 bytes: its header needs two length bytes.
    SampleDevice device(wxString('n', 200), wxString('f', 100), "10.0.0.1", "42", 7);
    const Bytes full = device.SaveToBinary();
    // Every size below the full one loses something, so both the result and WasCut must tell of
    // it.
    for (size_t capacity = 1; capacity < full.size(); ++capacity) {
        bxValueRecordWriter writer(capacity);
        EXPECT_FALSE(device.SaveToBinary(writer)) << capacity;
        EXPECT_TRUE(writer.WasCut()) << capacity;
        const Bytes& bytes = writer.GetBytes();
        ASSERT_LE(bytes.size(), capacity);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes.back(), 0x00) << capacity;

        SampleDevice read;
        read.LoadFromBinary(bytes.data(), bytes.size());
        // The name's record (202 bytes), its category's header (2) and the
        // end mark; with the firmware's record (102) the header takes 3.
        if (capacity >= 205) {
            // 202 + 2 + 1 = 205 is the smallest size that must hold the name; below it nothing is
            // claimed about the name.
            EXPECT_EQ(read.Name(), device.Name()) << capacity;
        }
        if (capacity >= 308) {
            // Both records make 304 bytes, and with a header of 3 and the end mark 308.
            EXPECT_EQ(read.m_Firmware.GetValue(), device.m_Firmware.GetValue()) << capacity;
        }
    }
}

TEST(ValueRecordTest, EqualsBinaryComparesWithTheRecordedValue)
{
    SampleDevice device("Lamp", "-", "-", "-", 300);
    const Bytes text = {'L', 'a', 'm', 'p'};
    EXPECT_TRUE(device.m_Name.EqualsBinary(text.data(), text.size()));
    // A payload that is merely the beginning of the text is not equal to it.
    EXPECT_FALSE(device.m_Name.EqualsBinary(text.data(), 3));
    // EncodeInteger gives the bare payload without a header, here 01 2C.
    const Bytes number = bxValueRecordWriter::EncodeInteger(300);
    EXPECT_TRUE(device.m_Platform.EqualsBinary(number.data(), number.size()));
    // The first byte alone reads as 1, which differs from 300.
    EXPECT_FALSE(device.m_Platform.EqualsBinary(number.data(), 1));
}

}  // namespace
