#include "cli/FlashSummary.h"

#include "cli/DeviceFacts.h"
#include "cli/TextTable.h"

#include <wx/intl.h>

#include <cstdio>

namespace {

const char* const NOT_FOUND = "not-found";

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

std::string OutcomeText(bxUpdateOutcome outcome)
{
    switch (outcome) {
    case bxUpdateOutcome::Updated:
        return bxUtf8(_("updated"));
    case bxUpdateOutcome::Unconfirmed:
        return bxUtf8(_("unconfirmed"));
    case bxUpdateOutcome::NotSuitable:
        return bxUtf8(_("not suitable"));
    case bxUpdateOutcome::Failed:
        return bxUtf8(_("failed"));
    case bxUpdateOutcome::NotTried:
        return bxUtf8(_("not tried"));
    case bxUpdateOutcome::Interrupted:
        return bxUtf8(_("interrupted"));
    }
    return std::string();
}

unsigned long Count(const size_t* counts, bxUpdateOutcome outcome) { return (unsigned long)counts[size_t(outcome)]; }

// The serial number as the scan's JSON gives it: a number, or null for a
// device without one ("-").
nlohmann::ordered_json SerialJson(const wxString& serialText)
{
    unsigned long serial = 0;
    if (serialText.empty() || !serialText.ToULong(&serial) || serial > 0xFFFF)
        return nullptr;
    return serial;
}

}  // namespace

std::string bxDescribeOutcome(const bxUpdateResult& result)
{
    std::string text = OutcomeText(result.outcome);
    if (result.outcome == bxUpdateOutcome::Failed && !result.message.empty())
        text += ": " + bxUtf8(result.message);
    return text;
}

void bxFlashSummary::PrintTable(std::ostream& out) const
{
    bxTextTable table({bxUtf8(_("Name")), bxUtf8(_("IP Address")), bxUtf8(_("Serial Nr")),
                       bxUtf8(_("Firmware before")), bxUtf8(_("Firmware after")), bxUtf8(_("Result")),
                       bxUtf8(_("Seconds"))});
    for (const bxUpdateResult& r : results)
        table.AddRow({bxUtf8(r.name), bxUtf8(r.addressText), bxUtf8(r.serialText), bxUtf8(r.firmwareBefore),
                      bxUtf8(r.firmwareAfter), bxDescribeOutcome(r), Seconds(r.seconds)});
    for (const std::string& address : notFound)
        table.AddRow({"", address, "", "", "", bxUtf8(_("not found")), ""});
    table.PrintAligned(out);

    size_t counts[6] = {};
    for (const bxUpdateResult& r : results)
        ++counts[size_t(r.outcome)];
    out << "\n"
        << bxUtf8(wxString::Format(_("%lu updated, %lu unconfirmed, %lu not suitable, %lu failed, %lu not tried, "
                                     "%lu not found"),
                                   Count(counts, bxUpdateOutcome::Updated), Count(counts, bxUpdateOutcome::Unconfirmed),
                                   Count(counts, bxUpdateOutcome::NotSuitable),
                                   Count(counts, bxUpdateOutcome::Failed) + Count(counts, bxUpdateOutcome::Interrupted),
                                   Count(counts, bxUpdateOutcome::NotTried), (unsigned long)notFound.size()))
        << "\n";
}

nlohmann::ordered_json bxFlashSummary::ToJson() const
{
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    nlohmann::ordered_json counts = {{"updated", 0},   {"unconfirmed", 0}, {"not-suitable", 0}, {"failed", 0},
                             {"not-tried", 0}, {"interrupted", 0}, {NOT_FOUND, notFound.size()}};
    for (const bxUpdateResult& r : results) {
        const char* code = bxUpdateOutcomeCode(r.outcome);
        counts[code] = counts[code].get<size_t>() + 1;
        devices.push_back({{"name", bxUtf8(r.name)},
                           {"ip", bxUtf8(r.addressText)},
                           {"mac", bxUtf8(r.macText)},
                           {"serial", SerialJson(r.serialText)},
                           {"firmware_before", bxUtf8(bxFirmwareValue(r.firmwareBefore))},
                           {"firmware_after", bxUtf8(bxFirmwareValue(r.firmwareAfter))},
                           {"result", code},
                           {"message", bxUtf8(r.message)},
                           {"seconds", r.seconds}});
    }
    for (const std::string& address : notFound)
        devices.push_back({{"name", ""},
                           {"ip", address},
                           {"mac", ""},
                           {"serial", nullptr},
                           {"firmware_before", ""},
                           {"firmware_after", ""},
                           {"result", NOT_FOUND},
                           {"message", bxUtf8(_("no device answers from this address"))},
                           {"seconds", 0}});
    char checksum[16];
    std::snprintf(checksum, sizeof checksum, "%08X", imageChecksum);
    return {{"image", {{"file", image}, {"crc32", checksum}}}, {"devices", devices}, {"summary", counts}};
}

bool bxFlashSummary::AllUpdated() const
{
    if (!notFound.empty())
        return false;
    for (const bxUpdateResult& r : results)
        if (r.outcome != bxUpdateOutcome::Updated)
            return false;
    return true;
}
