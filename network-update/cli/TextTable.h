// Rows of texts printed as an aligned table or as CSV.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class bxTextTable {
public:
    explicit bxTextTable(std::vector<std::string> header) : m_Header(std::move(header)) {}

    void AddRow(std::vector<std::string> row) { m_Rows.push_back(std::move(row)); }
    size_t GetRowCount() const { return m_Rows.size(); }

    // Columns padded to their widest text (UTF-8 characters, not bytes),
    // two spaces apart; the header first. Texts as Printable shows them.
    void PrintAligned(std::ostream& out) const;
    // RFC 4180: commas between fields, a field with a comma, a quote or a line
    // break in quotes (quotes doubled), CR LF after each row.
    void PrintCsv(std::ostream& out) const;

    // Characters of a UTF-8 text.
    static size_t Width(const std::string& text);
    // The first `columns` characters of a UTF-8 text (the whole text when it
    // is no longer).
    static std::string Cut(const std::string& text, size_t columns);
    // The text for a terminal: control characters (C0, DEL, C1), which a
    // device name may carry, become '?', so that they can neither break a
    // row nor move the cursor or recolour the screen. Line feeds stay when
    // `keepLineBreaks` is set.
    static std::string Printable(const std::string& text, bool keepLineBreaks = false);

private:
    std::vector<std::string> m_Header;
    std::vector<std::vector<std::string>> m_Rows;
};
