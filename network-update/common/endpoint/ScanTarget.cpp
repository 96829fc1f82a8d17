/*
 * Reads scan targets typed by the user into inclusive host-order ranges and expands them into the
 * addresses to ask. Parse checks one text and brings all three notations to a first and a last
 * address; Add puts the result on the list if the total stays within the limit, and Assign builds
 * a whole list through Add. Outputs are written only on success, so a refused text leaves the
 * target or the list as it was.
 */
#include "common/endpoint/ScanTarget.h"

#include <wx/intl.h>

#include <unordered_set>

namespace {

// Four decimal parts of 0..255, nothing else (no spaces, no signs, no
// shortened forms such as "10.1").
bool ParseDotted(const wxString& text, uint32_t& address)
{
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        unsigned part = 0;
        size_t digits = 0;
        // Stopping after four digits keeps part at 9999 or less, so a long run of digits cannot
        // overflow it.
        while (i < text.length() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + unsigned(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255)
            return false;
        value = (value << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.length() || text[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != text.length())
        return false;
    address = value;
    return true;
}

bool IsDeviceAddress(uint32_t address)
{
    const uint32_t top = address >> 24;
    return top != 0 && top != 127 && top < 224;
}

wxString TooMany(const wxString& text)
{
    return wxString::Format(_("%s holds more than %llu addresses."), text,
                            (unsigned long long)bxScanTargets::MAX_ADDRESSES);
}

}  // namespace

bool bxScanTargets::Parse(const wxString& input, bxScanTarget& target, wxString& error)
{
    const wxString text = wxString(input).Trim(true).Trim(false);
    if (text.empty()) {
        error = _("A scan target is empty.");
        return false;
    }
    const wxString malformed =
        wxString::Format(_("\"%s\" is not a scan target: write an address (10.20.3.255), a range "
                           "(10.20.3.10-10.20.3.99) or a block (10.20.0.0/22)."),
                         text);
    uint32_t first = 0, last = 0;
    if (text.Find('/') != wxNOT_FOUND) {
        unsigned long prefix = 0;
        const wxString length = text.AfterFirst('/');
        // IsNumber is needed besides ToULong because it turns away signs.
        if (!ParseDotted(text.BeforeFirst('/'), first) || length.empty() || length.length() > 2 ||
            !length.IsNumber() || !length.ToULong(&prefix) || prefix > 32) {
            error = malformed;
            return false;
        }
        // Refused before any arithmetic: a /16 spans 65536 addresses and still fits, a /15 spans
        // twice that.
        if (prefix < 16) {  // 2^(32 - prefix) addresses
            error = TooMany(text);
            return false;
        }
        const uint32_t mask = prefix == 0 ? 0 : uint32_t(0xFFFFFFFFu << (32 - prefix));
        first &= mask;
        last = first | ~mask;
        // The network's own address and its broadcast address are no hosts.
        if (prefix <= 30) {
            ++first;
            --last;
        }
    } else if (text.Find('-') != wxNOT_FOUND) {
        // The inner trims allow spaces around the dash, which ParseDotted itself would refuse.
        if (!ParseDotted(text.BeforeFirst('-').Trim(), first) || !ParseDotted(text.AfterFirst('-').Trim(false), last)) {
            error = malformed;
            return false;
        }
        if (last < first) {
            error = wxString::Format(_("The range %s runs backwards."), text);
            return false;
        }
    } else {
        if (!ParseDotted(text, first)) {
            error = malformed;
            return false;
        }
        last = first;
    }
    // Widened to 64 bits because the full IPv4 range holds 2^32 addresses, which would wrap to 0
    // in 32 bits.
    if (uint64_t(last) - first + 1 > MAX_ADDRESSES) {
        error = TooMany(text);
        return false;
    }
    // Testing the two ends is enough only because the size was limited first: 65536 addresses
    // cannot reach across the whole 127.x.x.x block.
    if (!IsDeviceAddress(first) || !IsDeviceAddress(last)) {
        error = wxString::Format(_("%s lies outside the addresses a device can have."), text);
        return false;
    }
    target.text = text;
    target.first = first;
    target.last = last;
    return true;
}

bool bxScanTargets::Add(const wxString& text, wxString& error)
{
    bxScanTarget target;
    if (!Parse(text, target, error))
        return false;
    // Overlapping targets count in full here, although Addresses lists a shared address once.
    if (AddressCount() + target.Count() > MAX_ADDRESSES) {
        error = wxString::Format(_("The scan targets hold more than %llu addresses."),
                                 (unsigned long long)MAX_ADDRESSES);
        return false;
    }
    m_Targets.push_back(target);
    return true;
}

bool bxScanTargets::Assign(const std::vector<wxString>& texts, wxString& error)
{
    // Filled aside and copied over at the end, so a bad entry leaves the present list untouched.
    bxScanTargets read;
    for (const wxString& text : texts)
        if (!read.Add(text, error))
            return false;
    *this = read;
    return true;
}

std::vector<wxString> bxScanTargets::Texts() const
{
    std::vector<wxString> texts;
    for (const bxScanTarget& target : m_Targets)
        texts.push_back(target.text);
    return texts;
}

std::vector<uint32_t> bxScanTargets::Addresses() const
{
    std::vector<uint32_t> addresses;
    // Insertion fails for an address an earlier target gave, which drops the repeat and keeps the
    // first position.
    std::unordered_set<uint32_t> seen;
    for (const bxScanTarget& target : m_Targets)
        for (uint64_t address = target.first; address <= target.last; ++address)
            if (seen.insert(uint32_t(address)).second)
                addresses.push_back(uint32_t(address));
    return addresses;
}

uint64_t bxScanTargets::AddressCount() const
{
    uint64_t count = 0;
    for (const bxScanTarget& target : m_Targets)
        count += target.Count();
    return count;
}

bool bxScanTargets::Contains(uint32_t address) const
{
    for (const bxScanTarget& target : m_Targets)
        if (target.Contains(address))
            return true;
    return false;
}
