// The MAC address list file, macaddress.txt: ranges of serial numbers per
// device platform and the MAC addresses that belong to them.
//
// 8-bit text (bytes from 0x80 are the Latin-1 characters), lines end at LF,
// CR or CR LF. Blank lines and lines starting with "//" are comments; every
// other line is traced to standard output as "Line: <line>". An entry is a
// line starting with "macitem"; after its first "=" come exactly five values
// separated by commas:
//   "name", hexadecimal MAC base, first serial, last serial, platform
// A first serial of 0 means 1, a last serial of 0 means 4000, platform 0
// marks a generic entry. An entry whose values do not read is void.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct bxMacAddressEntry {
    wxString name;
    uint32_t base = 0;  // the MAC base as read (a signed 32-bit number), bits 0-23 used
    uint32_t firstSerial = 1;
    uint32_t lastSerial = 4000;
    uint32_t platform = 0;
};

// What one search found.
struct bxMacAddressSearch {
    bool matched = false;
    bxMacAddressEntry match;                 // valid when matched
    std::vector<bxMacAddressEntry> generic;  // generic entries above the match (all of them without one)
};

class bxMacAddressFile {
public:
    // Longer lines are cut to this length in the trace and are never entries.
    static const size_t kMaxLineLength = 4096;

    explicit bxMacAddressFile(const wxString& path) : m_Path(path) {}

    // Reads the file from the top until the first entry for this platform
    // whose range holds the serial. False when the file cannot be opened.
    bool Search(uint32_t platform, uint32_t serial, bxMacAddressSearch& result) const;

    // The same search over the file's bytes.
    static void SearchBytes(const char* data, size_t size, uint32_t platform, uint32_t serial,
                            bxMacAddressSearch& result);

    // Reads one trimmed line as an entry; false for any other line and for a
    // void entry.
    static bool ParseEntry(const wxString& line, bxMacAddressEntry& entry);

    // MAC bytes 3-5 for a base and an offset (serial - first serial + 1): byte 3
    // is bits 16-23 of the base, bytes 4 and 5 the low 16 bits of base OR offset.
    static void AssignMac(uint8_t mac[6], uint32_t base, uint32_t offset);

    // The MAC address that the MAC/serial dialog proposes for `serial` after a
    // search: the maker's OUI, then bytes 3-5 from the entry whose range holds
    // the serial or, when `genericName` is given, from the generic entry of
    // that name. False when there is no such entry; `entryName` is the
    // entry's name.
    static bool ProposeMac(const bxMacAddressSearch& found, uint32_t serial, const wxString& genericName,
                           uint8_t mac[6], wxString* entryName = nullptr);

private:
    wxString m_Path;
};
