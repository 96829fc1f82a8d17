// The scan's table and CSV: columns aligned by characters, not bytes, also
// for names with characters beyond ASCII; CSV fields quoted where a comma,
// a quote or a line break would split them.
#include "cli/TextTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A final line break adds no empty line at the end, so a header and three rows give exactly four
// lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Where the text `column` starts in `line`, counted in characters.
size_t CharacterColumn(const std::string& line, const std::string& column)
{
    // find gives a byte position; the width of everything before it turns that into characters. A
    // text not found stays npos and so fails any comparison with a real column.
    const size_t at = line.find(column);
    return at == std::string::npos ? std::string::npos : bxTextTable::Width(line.substr(0, at));
}

TEST(TextTableTest, WidthCountsCharactersOfUtf8)
{
    // Bytes that continue a character add nothing: "Café €" below has nine bytes, two for é and
    // three for €, but counts as six.
    EXPECT_EQ(bxTextTable::Width(""), 0u);
    EXPECT_EQ(bxTextTable::Width("Lamp 1"), 6u);
    EXPECT_EQ(bxTextTable::Width("Caf\xC3\xA9 \xE2\x82\xAC"), 6u);         // Café €
    EXPECT_EQ(bxTextTable::Width("\xC3\x9C\xC3\x9F\xC3\xBF"), 3u);         // Üßÿ
    EXPECT_EQ(bxTextTable::Width("\xF0\x9F\x92\xA1"), 1u);                 // one character of four bytes
}

TEST(TextTableTest, ColumnsLineUpWithNamesBeyondAscii)
{
    bxTextTable table({"Name", "IP Address", "Serial Nr"});
    table.AddRow({"Caf\xC3\xA9 \xE2\x82\xAC", "10.77.0.10", "100"});
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the "e" of "Straße" is one.
    table.AddRow({"Stra\xC3\x9F" "e 12 \xC2\xB5", "10.77.0.11", "-"});
    table.AddRow({"Lamp", "192.168.77.20", "65535"});
    std::ostringstream out;
    table.PrintAligned(out);
    const std::vector<std::string> lines = Lines(out.str());
    // Fatal, because the loop below uses the line number as an index into arrays of four.
    ASSERT_EQ(lines.size(), 4u) << out.str();

    // "Straße 12 µ" is the widest name (11 characters), two spaces follow it.
    const char* const addresses[] = {"IP Address", "10.77.0.10", "10.77.0.11", "192.168.77.20"};
    const char* const serials[] = {"Serial Nr", "100", "-", "65535"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(CharacterColumn(lines[i], addresses[i]), 13u);
        EXPECT_EQ(CharacterColumn(lines[i], serials[i]), 13u + 13u + 2u);
        EXPECT_NE(lines[i].back(), ' ');  // the last column is not padded
    }
}

// Printable puts one question mark in place of each control character, not of each byte: the two
// bytes C2 9D give a single one. With `true` as second argument line feeds stay, while tabs and
// carriage returns are still replaced.
TEST(TextTableTest, ControlCharactersOfADeviceNameCannotReachTheTerminal)
{
    const struct {
        std::string text;
        std::string shown;
        std::string shownWithLineBreaks;
    } cases[] = {
        {"Lamp 1", "Lamp 1", "Lamp 1"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"two\nlines", "two?lines", "two\nlines"},
        {"\x1B[2Jcleared", "?[2Jcleared", "?[2Jcleared"},
        {"tab\there\r", "tab?here?", "tab?here?"},
        {"del\x7F", "del?", "del?"},
        {"osc \xC2\x9D" "0;title\xC2\x9C", "osc ?0;title?", "osc ?0;title?"},  // C1 controls in UTF-8
        {"nbsp\xC2\xA0 ok", "nbsp\xC2\xA0 ok", "nbsp\xC2\xA0 ok"},      // U+00A0 is no control
        {std::string("nul\0", 4), "nul?", "nul?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bxTextTable::Printable(c.text), c.shown);
        EXPECT_EQ(bxTextTable::Printable(c.text, true), c.shownWithLineBreaks);
    }

    // The table itself has to replace the characters, and before it measures: "Line?Break?[31m" is
    // 15 characters wide, so the addresses start at 17.
    bxTextTable table({"Name", "IP Address"});
    table.AddRow({"Line\nBreak\x1B[31m", "10.77.0.10"});
    table.AddRow({"Lamp", "10.77.0.11"});
    std::ostringstream out;
    table.PrintAligned(out);
    EXPECT_EQ(out.str(), "Name             IP Address\n"
                         "Line?Break?[31m  10.77.0.10\n"
                         "Lamp             10.77.0.11\n");
}

// A field with a comma, quote, line feed or carriage return is put in quotes, and quotes inside it
// are doubled, so a lone quote becomes four. Spaces at the ends and semicolons need no quoting.
TEST(TextTableTest, CsvQuotesWhatWouldSplitAField)
{
    const struct {
        std::string field;
        std::string written;
    } cases[] = {
        {"Lamp 1", "Lamp 1"},
        {"", ""},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Stage, left", "\"Stage, left\""},
        {"12\" panel", "\"12\"\" panel\""},
        {"\"", "\"\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" padded ", " padded "},
        {"semi;colon", "semi;colon"},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so that the output is the header and this one row.
        bxTextTable table({"name", "ip"});
        table.AddRow({c.field, "10.77.0.10"});
        std::ostringstream out;
        table.PrintCsv(out);
        // Records end in \r\n, while a line break inside a field is written as it came.
        EXPECT_EQ(out.str(), "name,ip\r\n" + c.written + ",10.77.0.10\r\n") << c.field;
    }
}

}  // namespace
