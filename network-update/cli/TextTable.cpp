/*
 * Cleans and measures UTF-8 texts and prints stored rows in two forms. PrintAligned passes header
 * and rows through Printable, takes column widths from the results, then pads; PrintCsv hands the
 * stored texts to bxCsvLine as they are. The header fixes the number of aligned columns, while CSV
 * rows keep their own length.
 */
#include "cli/TextTable.h"

#include "common/support/UpdateReport.h"

#include <algorithm>

size_t bxTextTable::Width(const std::string& text)
{
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte "é" counts as
    // 1.
    return size_t(std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

std::string bxTextTable::Cut(const std::string& text, size_t columns)
{
    size_t characters = 0;
    // The counter moves only at the first byte of a character, so a cut cannot split one: "aéb"
    // cut to 2 columns stops at byte 3 and gives "aé".
    for (size_t i = 0; i < text.size(); ++i)
        if ((text[i] & 0xC0) != 0x80 && characters++ == columns)
            return text.substr(0, i);
    return text;
}

std::string bxTextTable::Printable(const std::string& text, bool keepLineBreaks)
{
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // C1 controls are encoded as C2 80 to C2 9F, and the mask 0xE0 matches just that range of
        // second bytes. C2 A0, the no-break space, passes. The pair becomes a single '?'.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c1) {
            shown += '?';
            ++i;
        } else if ((byte < 0x20 && !(keepLineBreaks && byte == '\n')) || byte == 0x7F) {
            shown += '?';
        } else {
            shown += char(byte);
        }
    }
    return shown;
}

void bxTextTable::PrintAligned(std::ostream& out) const
{
    auto printable = [](const std::vector<std::string>& row) {
        std::vector<std::string> shown;
        for (const std::string& text : row)
            shown.push_back(Printable(text));
        return shown;
    };
    const std::vector<std::string> header = printable(m_Header);
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : m_Rows)
        rows.push_back(printable(row));

    std::vector<size_t> widths(header.size(), 0);
    auto measure = [&widths](const std::vector<std::string>& row) {
        // Cells beyond the header's columns are neither measured nor printed; a short row simply
        // ends early.
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    };
    measure(header);
    for (const auto& row : rows)
        measure(row);
    auto print = [&](const std::vector<std::string>& row) {
        std::string line;
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            line += row[i];
            // A row's last cell gets no padding. In a column 6 wide, a text of 4 characters is
            // followed by 4 spaces.
            if (i + 1 < row.size())
                line += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        out << line << "\n";
    };
    print(header);
    for (const auto& row : rows)
        print(row);
}

void bxTextTable::PrintCsv(std::ostream& out) const
{
    out << bxCsvLine(m_Header);
    for (const auto& row : m_Rows)
        out << bxCsvLine(row);
}
