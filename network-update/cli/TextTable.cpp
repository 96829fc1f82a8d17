#include "cli/TextTable.h"

#include <algorithm>

size_t bxTextTable::Width(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char byte) { return (byte & 0xC0) != 0x80; }));
}

void bxTextTable::PrintAligned(std::ostream& out) const
{
    std::vector<size_t> widths(m_Header.size(), 0);
    auto measure = [&widths](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    };
    measure(m_Header);
    for (const auto& row : m_Rows)
        measure(row);
    auto print = [&](const std::vector<std::string>& row) {
        std::string line;
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        out << line << "\n";
    };
    print(m_Header);
    for (const auto& row : m_Rows)
        print(row);
}

std::string bxTextTable::CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void bxTextTable::PrintCsv(std::ostream& out) const
{
    auto print = [&](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size(); ++i)
            out << (i ? "," : "") << CsvField(row[i]);
        out << "\r\n";
    };
    print(m_Header);
    for (const auto& row : m_Rows)
        print(row);
}
