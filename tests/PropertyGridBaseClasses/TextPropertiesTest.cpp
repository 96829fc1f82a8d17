// IPv4 addresses, colours and file paths.
#include "../Object/SampleObjects.h"
#include "GridFixture.h"
#include "PropertyGridBaseClasses/ColorProperty.h"
#include "PropertyGridBaseClasses/FileProperty.h"
#include "PropertyGridBaseClasses/IpAddressProperty.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <gtest/gtest.h>
#include <wx/propgrid/advprops.h>
#include <wx/xml/xml.h>

#include <memory>

namespace {

// Feeds single properties with texts, numbers and variants and checks what their getters, XML text
// and binary records give back. The properties are built without an owner object and used
// directly; the last test alone attaches a grid item. A property usually starts with a known
// value, so that an unchanged, a replaced and a reset value can be told apart. Where a changed
// flag is checked, it is cleared first and then read after the one call under test.
TEST(IpAddressPropertyTest, TextsAndTheirNumbers)
{
    struct Case {
        const char* text;
        bool valid;
        uint32_t address;
    } const cases[] = {
        {"192.168.1.10", true, 0xC0A8010A},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"10.0.0", false, 0},        // nothing left for the first byte
        {"1.2.3.256", false, 0},
        {"256.1.2.3", false, 0},
        {"", false, 0},
        {"5", false, 0},
        {"1.2.3.4x", true, 0x01020304},    // a byte's digits end at the first other character
        {"1.2.3.", true, 0x01020300},      // no digits: 0
        {"1.2.3.4.5", false, 0},           // the first byte must be a whole number
        {"-1.2.3.4", false, 0},
        {"1.2.-3.4", true, 0x01020004},    // a sign is no digit
        {"1.2.3.99999999999999999999", false, 0},
        {"abc", false, 0},
    };
    for (const Case& test : cases) {
        // Starting from a valid address shows that a bad text also drops the old number:
        // GetAddress must give 0, not 0x01010101.
        bxIpAddressProperty address(nullptr, "IP", wxPG_LABEL, 0, "1.1.1.1");
        // Lifts the default limit of 15 characters. The longest text here has 26, and the check
        // that the text stays as given would fail if it were cut.
        address.SetMaxLength(-1);
        address.SetText(test.text);
        EXPECT_EQ(address.IsValid(), test.valid) << test.text;
        EXPECT_EQ(address.GetAddress(), test.address) << test.text;
        EXPECT_EQ(address.GetText(), test.text);  // the text stays as given
    }
}

TEST(IpAddressPropertyTest, NumbersTextsXmlAndOrder)
{
    bxIpAddressProperty address(nullptr, "IP Address", wxPG_LABEL, 0, "192.168.1.10");
    EXPECT_TRUE(address.IsValid());
    address.SetChanged(false);
    address.SetAddress(0x0A000001);
    EXPECT_EQ(address.GetText(), "10.0.0.1");
    EXPECT_TRUE(address.IsChanged());
    address.SetValue(wxVariant("172.16.0.1"));
    EXPECT_EQ(address.GetAddress(), 0xAC100001u);
    // A variant holding a number is taken as the address itself, one holding a string is parsed.
    // 0x7F000001 stays positive even where long has 32 bits.
    address.SetValue(wxVariant(0x7F000001L));
    EXPECT_EQ(address.GetText(), "127.0.0.1");

    // The cut decides the validity: all 17 characters would be five parts and invalid, like
    // "1.2.3.4.5" above, while the first 15 are a complete address.
    address.SetText("192.168.100.200.1");  // cut to 15 characters
    EXPECT_EQ(address.GetText(), "192.168.100.200");
    EXPECT_TRUE(address.IsValid());

    wxXmlNode element(wxXML_ELEMENT_NODE, "Generic");
    address.SaveToXml(&element);
    bxIpAddressProperty read(nullptr, "IP Address");
    EXPECT_TRUE(read.ReadXmlAttribute(&element));
    EXPECT_EQ(read.GetText(), "192.168.100.200");
    EXPECT_EQ(read.GetAddress(), address.GetAddress());

    bxIpAddressProperty low(nullptr, "IP", wxPG_LABEL, 0, "9.0.0.1"), high(nullptr, "IP", wxPG_LABEL, 0, "10.0.0.1");
    EXPECT_EQ(low.Compare(&high), -1);  // by number, not by text
    EXPECT_EQ(high.Compare(&low), 1);

    // The copy has to be made before the value changes. RestoreUndoValue gets a plain pointer, and
    // the unique_ptr goes on owning the copy.
    std::unique_ptr<bxUndoValue> copy(low.CreateUndoValue());
    low.SetAddress(5);
    low.RestoreUndoValue(copy.get());
    EXPECT_EQ(low.GetAddress(), 0x09000001u);

    bxValueRecordWriter writer;
    // True here means that nothing went wrong, not that a record was written.
    EXPECT_TRUE(low.WriteBinary(writer));
    EXPECT_TRUE(writer.GetBytes().empty());  // addresses have no record
}

TEST(ColorPropertyTest, ColourTexts)
{
    // A part that is out of range becomes 0 and is not clamped: 300 gives 0, not 255. A text with
    // too few parts leaves the whole colour as it was.
    struct Case {
        const char* text;
        const char* read;  // the colour text afterwards
    } const cases[] = {
        {"(255,0,0)Alpha: 128", "(255,0,0)Alpha: 128"},
        {"(1,2,3)", "(1,2,3)"},
        {"(1,2)", "(10,20,30)"},          // fewer than three parts: unchanged
        {"(300,20,30)", "(0,20,30)"},     // beyond 255: 0
        {"(1,2,3,4)", "(1,2,3)Alpha: 4"},
        {"no colour", "(10,20,30)"},
        {" ( 7 , 8 , 9 ) ", "(7,8,9)"},
        {"(-5,2,3)", "(0,2,3)"},
    };
    for (const Case& test : cases) {
        bxColorProperty colour(nullptr, "C", wxPG_LABEL, 0, wxColour(10, 20, 30));
        colour.SetValue(wxVariant(test.text));
        EXPECT_EQ(colour.GetValueAsString(0), test.read) << test.text;
    }
    bxColorProperty fromNumber(nullptr, "C");
    // Red is the high byte: 0x10, 0x20, 0x30 give 16, 32, 48. wxColour::GetRGB packs them the
    // other way round.
    fromNumber.SetValue(wxVariant(0x102030L));
    EXPECT_EQ(fromNumber.GetValueString(), "(16,32,48)");
    EXPECT_EQ(fromNumber.GetRawValue(), 0x102030);

    // The variant carries the colour, alpha included, and reads back.
    bxColorProperty translucent(nullptr, "C", wxPG_LABEL, 0, wxColour(1, 2, 3, 50));
    fromNumber.SetValue(translucent.GetVariant());
    EXPECT_EQ(fromNumber.GetValueString(), "(1,2,3)Alpha: 50");
}

TEST(ColorPropertyTest, RecordsAndChanges)
{
    bxColorProperty white(nullptr, "C");
    // The writer refuses index 0, so the property needs an index before it can be recorded.
    white.SetIndex(1);
    bxValueRecordWriter writer;
    ASSERT_TRUE(white.WriteBinary(writer));
    // The first byte is the record's header and is skipped; the four payload bytes follow it.
    EXPECT_EQ(std::vector<uint8_t>(writer.GetBytes().begin() + 1, writer.GetBytes().end()),
              (std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF}));

    bxColorProperty other(nullptr, "C", wxPG_LABEL, 0, wxColour(1, 2, 3, 50));
    other.SetChanged(false);
    const std::vector<uint8_t> payload(writer.GetBytes().begin() + 1, writer.GetBytes().end());
    EXPECT_FALSE(other.EqualsBinary(payload.data(), payload.size()));
    other.ReadBinary(payload.data(), payload.size());
    // The colour had alpha 50 before. After this payload, which starts with 00, the text shows no
    // alpha.
    EXPECT_EQ(other.GetValueAsString(0), "(255,255,255)");
    EXPECT_TRUE(other.IsChanged());
    EXPECT_TRUE(other.EqualsBinary(payload.data(), payload.size()));
}

TEST(FilePropertyTest, RelativePathsFollowTheBaseDirectory)
{
    // Declared before the property, so that the string whose address is handed over outlives it.
    const wxString base = "/data";
    bxFileProperty file(nullptr, "File");
    file.SetBaseDirectory(&base);
    file.SetValue(wxVariant("sub/f.txt"));
    EXPECT_EQ(file.GetValue(), "/data/sub/f.txt");
    EXPECT_EQ(file.GetXmlText(), "sub/f.txt");
    // The path is joined to the base and then resolved: /data/../other/../g.txt leaves /g.txt.
    file.SetValue("../other/../g.txt");
    EXPECT_EQ(file.GetValue(), "/g.txt");
    file.SetValue("/elsewhere/h.txt");
    EXPECT_EQ(file.GetValue(), "/elsewhere/h.txt");
    // A file outside the base is still written relative to it, here one step up from /data.
    EXPECT_EQ(file.GetXmlText(), "../elsewhere/h.txt");

    file.SetMaxLength(3);  // paths are never cut
    file.SetValue("/a/long/path.txt");
    EXPECT_EQ(file.GetValue(), "/a/long/path.txt");

    file.SetChanged(false);
    // An empty path is not joined to the base, otherwise the value would become the directory
    // itself.
    file.SetValue(wxString());
    EXPECT_EQ(file.GetValue(), "");
    EXPECT_TRUE(file.IsChanged());
    EXPECT_EQ(file.GetXmlText(), "");

    // Without a base directory a relative path goes to XML unchanged.
    bxFileProperty plain(nullptr, "File", wxPG_LABEL, 0, "rel/x.txt");
    EXPECT_EQ(plain.GetXmlText(), "rel/x.txt");
    plain.SetAbsolutePath(true);
    plain.SetValue("/x/./y/../z.txt");
    EXPECT_EQ(plain.GetXmlText(), "/x/./y/../z.txt");  // the full path as it stands
}

TEST(FilePropertyTest, GridEntryKeepsTheFileName)
{
    nfutest::GridFixture grid;
    bxFileProperty file(nullptr, "File");
    file.SetChanged(false);
    wxPGProperty* item = grid.Attach(new wxFileProperty("File", "File", "/tmp/some/firmware.dfu"));
    // The path is taken over from the grid item, yet the call returns false and the changed flag
    // stays clear.
    EXPECT_FALSE(file.SetValueFromGrid(item, nullptr));
    EXPECT_EQ(file.GetValue(), "/tmp/some/firmware.dfu");
    EXPECT_EQ(file.GetFileName().GetFullName(), "firmware.dfu");
    EXPECT_FALSE(file.IsChanged());
}

}  // namespace
