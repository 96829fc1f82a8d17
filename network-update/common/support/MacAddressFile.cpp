/*
 * Looks up a device's serial number in a list of MAC ranges and builds the address that belongs to
 * it. Bytes from a file or from memory go through LineSearch, which puts lines together, lets
 * ParseEntry read them and stops at the first entry that fits platform and serial. Generic entries
 * met on the way are collected. ProposeMac works on that result alone, so a search has to come
 * first.
 */
#include "common/support/MacAddressFile.h"

#include "common/support/MakerOui.h"
#include "common/support/Trace.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <string>

namespace {

// Splits the file's bytes into lines and hands each to the entry search,
// until an entry matches.
class LineSearch {
public:
    // Blanks the caller's result, so a reused one carries no old match or generic entries over.
    // Only a reference is kept: the result must outlive this object.
    LineSearch(uint32_t platform, uint32_t serial, bxMacAddressSearch& result)
        : m_Platform(platform), m_Serial(serial), m_Result(result)
    {
        m_Result = bxMacAddressSearch();
    }

    bool Done() const { return m_Result.matched; }

    void Feed(const char* data, size_t size)
    {
        // An unfinished line stays in m_Line between calls, so a line split over two blocks is
        // joined again. CR LF ends two lines, the second one empty and ignored by EndLine.
        for (size_t i = 0; i < size && !Done(); ++i) {
            const char byte = data[i];
            if (byte == '\n' || byte == '\r')
                EndLine();
            else if (m_Line.size() < bxMacAddressFile::kMaxLineLength)
                m_Line.push_back(byte);
            else
                m_Cut = true;
        }
    }

    void Finish()
    {
        // The last line may lack a line end and would be lost without this.
        if (!Done())
            EndLine();
    }

private:
    static wxString FromLatin1(const std::string& bytes)
    {
        wxString text;
        text.reserve(bytes.size());
        // The step through unsigned char matters where char is signed: byte 0xE4 would otherwise
        // become a negative number instead of character 0xE4.
        for (const char byte : bytes)
            text.append(1, static_cast<wchar_t>(static_cast<unsigned char>(byte)));
        return text;
    }

    static void Trace(const wxString& line) { bxTraceLine("Line: " + line); }

    void EndLine()
    {
        const bool cut = m_Cut;
        wxString line = FromLatin1(m_Line);
        // Cleared before the early returns below, so that a skipped line leaves nothing behind for
        // the next one.
        m_Line.clear();
        m_Cut = false;
        line.Trim(true).Trim(false);
        if (line.empty() || line.StartsWith("//"))
            return;
        Trace(line);
        bxMacAddressEntry entry;
        if (cut || !bxMacAddressFile::ParseEntry(line, entry))
            return;
        // Platform 0 is tested first, so a search for platform 0 only collects generic entries and
        // never matches. Both ends of a range belong to it.
        if (entry.platform == 0) {
            m_Result.generic.push_back(entry);
        } else if (entry.platform == m_Platform && entry.firstSerial <= m_Serial && m_Serial <= entry.lastSerial) {
            m_Result.matched = true;
            m_Result.match = entry;
        }
    }

    uint32_t m_Platform;
    uint32_t m_Serial;
    bxMacAddressSearch& m_Result;
    std::string m_Line;
    bool m_Cut = false;
};

// Like strtol in base 16 over the whole text: optional sign, optional 0x,
// at least one hexadecimal digit and nothing else; the value must fit a
// signed 32-bit number.
bool ReadHexadecimal(const wxString& text, uint32_t& value)
{
    size_t i = 0;
    const size_t n = text.length();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only with a digit behind it: a bare "0x" keeps its x, which the loop
    // rejects.
    if (i + 2 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && wxIsxdigit(text[i + 2]))
        i += 2;
    if (i == n)
        return false;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const wxUniChar c = text[i];
        if (!c.IsAscii() || !wxIsxdigit(c))
            return false;
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (wxTolower(c) - 'a' + 10);
        magnitude = magnitude * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit sum cannot overflow on long input. The limit is
        // one above the largest positive value because -80000000 still fits.
        if (magnitude > 0x80000000ull)
            return false;
    }
    if (!negative && magnitude > 0x7FFFFFFFull)
        return false;
    value = static_cast<uint32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

// Decimal digits only, at most 32 bits.
bool ReadDecimal(const wxString& text, uint32_t& value)
{
    // Ten digits are enough for 4294967295, and even 9999999999 fits the 64-bit sum, so the range
    // check can wait until after the loop.
    if (text.empty() || text.length() > 10)
        return false;
    uint64_t number = 0;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFull)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

}  // namespace

// True says only that the file was opened; whether an entry fits is in result.matched. On false
// the result is blank.
bool bxMacAddressFile::Search(uint32_t platform, uint32_t serial, bxMacAddressSearch& result) const
{
    result = bxMacAddressSearch();
    if (!wxFileName::FileExists(m_Path))
        return false;
    wxLogNull quiet;  // the caller reports a file that cannot be opened
    wxFFile file(m_Path, "rb");
    if (!file.IsOpened())
        return false;
    LineSearch search(platform, serial, result);
    char buffer[64 * 1024];
    while (!search.Done()) {
        const size_t got = file.Read(buffer, sizeof buffer);
        if (got == 0)
            break;
        search.Feed(buffer, got);
    }
    search.Finish();
    return true;
}

void bxMacAddressFile::SearchBytes(const char* data, size_t size, uint32_t platform, uint32_t serial,
                                   bxMacAddressSearch& result)
{
    LineSearch search(platform, serial, result);
    search.Feed(data, size);
    search.Finish();
}

bool bxMacAddressFile::ParseEntry(const wxString& line, bxMacAddressEntry& entry)
{
    if (!line.StartsWith("macitem") || line.Find('=') == wxNOT_FOUND)
        return false;
    wxString list = line.AfterFirst('=');
    list.Trim(true).Trim(false);
    // The '\0' turns off wxSplit's escape character, so a backslash is plain text. Quotes do not
    // protect a comma: a name holding one gives more than five values and voids the entry.
    wxArrayString values = wxSplit(list, ',', '\0');
    if (values.size() != 5)
        return false;
    for (wxString& value : values)
        value.Trim(true).Trim(false);

    // Filled apart from the caller's entry, which stays untouched when a value does not read.
    bxMacAddressEntry read;
    read.name = values[0].AfterFirst('"').BeforeFirst('"');
    if (!ReadHexadecimal(values[1], read.base) || !ReadDecimal(values[2], read.firstSerial) ||
        !ReadDecimal(values[3], read.lastSerial) || !ReadDecimal(values[4], read.platform))
        return false;
    if (read.firstSerial == 0)
        read.firstSerial = 1;
    if (read.lastSerial == 0)
        read.lastSerial = 4000;
    entry = read;
    return true;
}

void bxMacAddressFile::AssignMac(uint8_t mac[6], uint32_t base, uint32_t offset)
{
    // Base 0x123400 with offset 5 gives bytes 12 34 05; offset 0x105 reaches into byte 4 and gives
    // 12 35 05. Byte 3 comes from the base alone, whatever the offset.
    const uint32_t low = base | offset;
    mac[3] = static_cast<uint8_t>(base >> 16);
    mac[4] = static_cast<uint8_t>(low >> 8);
    mac[5] = static_cast<uint8_t>(low);
}

bool bxMacAddressFile::ProposeMac(const bxMacAddressSearch& found, uint32_t serial, const wxString& genericName,
                                  uint8_t mac[6], wxString* entryName)
{
    const bxMacAddressEntry* entry = nullptr;
    if (genericName.empty()) {
        if (found.matched)
            entry = &found.match;
    } else {
        // Of several generic entries with the same name, the first in the file wins.
        for (const bxMacAddressEntry& generic : found.generic)
            if (!entry && generic.name == genericName)
                entry = &generic;
    }
    if (!entry)
        return false;
    for (int i = 0; i < 3; ++i)
        mac[i] = bxMakerOui[i];
    // A generic entry applies to any serial: no range check, as in the dialog.
    AssignMac(mac, entry->base, serial - entry->firstSerial + 1);
    if (entryName)
        *entryName = entry->name;
    return true;
}
