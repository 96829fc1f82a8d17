#include "cli/FlashSummary.h"

#include "cli/TextTable.h"
#include "common/support/UpdateReport.h"

#include <wx/intl.h>

#include <cstdio>

namespace {

std::string Seconds(double seconds)
{
    if (seconds < 0)
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

bool ShowsMessage(bxUpdateOutcome outcome)
{
    return outcome == bxUpdateOutcome::Failed || outcome == bxUpdateOutcome::Mismatch;
}

}  // namespace

std::string bxDescribeOutcome(const bxUpdateRecord& result)
{
    std::string text = bxUtf8(bxUpdateOutcomeText(result.outcome));
    if (ShowsMessage(result.outcome) && !result.message.empty())
        text += ": " + bxUtf8(result.message);
    return text;
}

std::vector<bxUpdateRecord> bxFlashSummary::AllRecords() const
{
    std::vector<bxUpdateRecord> records = results;
    for (const std::string& address : notFound) {
        bxUpdateRecord record;
        record.addressText = wxString::FromUTF8(address.c_str());
        record.outcome = bxUpdateOutcome::NotFound;
        record.message = _("no device answers from this address");
        records.push_back(record);
    }
    return records;
}

void bxFlashSummary::PrintTable(std::ostream& out) const
{
    bxTextTable table({bxUtf8(_("Name")), bxUtf8(_("IP Address")), bxUtf8(_("Serial Nr")),
                       bxUtf8(_("Firmware before")), bxUtf8(_("Firmware after")), bxUtf8(_("Result")),
                       bxUtf8(_("Seconds"))});
    size_t counts[bxUpdateOutcomeCount] = {};
    for (const bxUpdateRecord& r : AllRecords()) {
        table.AddRow({bxUtf8(r.name), bxUtf8(r.addressText), bxUtf8(r.serialText), bxUtf8(r.firmwareBefore),
                      bxUtf8(r.firmwareAfter), bxDescribeOutcome(r), Seconds(r.seconds)});
        ++counts[size_t(r.outcome)];
    }
    table.PrintAligned(out);

    auto count = [&counts](bxUpdateOutcome outcome) { return (unsigned long)counts[size_t(outcome)]; };
    out << "\n"
        << bxUtf8(wxString::Format(_("%lu updated, %lu current, %lu unconfirmed, %lu mismatch, %lu not suitable, "
                                     "%lu failed, %lu not tried, %lu interrupted, %lu not found"),
                                   count(bxUpdateOutcome::Updated), count(bxUpdateOutcome::Current),
                                   count(bxUpdateOutcome::Unconfirmed), count(bxUpdateOutcome::Mismatch),
                                   count(bxUpdateOutcome::NotSuitable), count(bxUpdateOutcome::Failed),
                                   count(bxUpdateOutcome::NotTried), count(bxUpdateOutcome::Interrupted),
                                   count(bxUpdateOutcome::NotFound)))
        << "\n";
}

nlohmann::ordered_json bxFlashSummary::ToJson() const
{
    return bxUpdateReportJson(AllRecords(), image, imageChecksum);
}

bool bxFlashSummary::AllUpdated() const
{
    if (!notFound.empty())
        return false;
    for (const bxUpdateRecord& r : results)
        if (!bxIsUpdateDone(r.outcome))
            return false;
    return true;
}
