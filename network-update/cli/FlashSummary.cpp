/*
 * Turns the results of a flash run into its closing table, counts line and JSON report. AllRecords
 * is the common source: it joins the run's own results with one made-up record for each target
 * that nobody answered for, and both the table rows and the report come from it. PrintTable ends
 * with CountsLine, which builds the whole report through ToJson only to read its summary back.
 * Nothing is kept between calls, so each output reflects the fields as they stand at that moment.
 */
#include "cli/FlashSummary.h"

#include "cli/TextTable.h"
#include "common/support/UpdateReport.h"

#include <wx/intl.h>

#include <cstdio>

namespace {

// A negative time gives an empty cell; 12.34 gives "12.3".
std::string Seconds(double seconds)
{
    if (seconds < 0)
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// A not-found record carries a message too, but its row shows the bare outcome, since only these
// two outcomes let the message through.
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

// Address leaves the switch for the last return, which so also serves as the answer for any other
// value.
wxString bxNotFoundMessage(const bxNfuTarget& target)
{
    switch (target.kind) {
    case bxNfuTarget::Kind::Mac:
        return _("no device has this MAC address");
    case bxNfuTarget::Kind::Serial:
        return _("no device has this serial number");
    case bxNfuTarget::Kind::Address:
        break;
    }
    return _("no device answers from this address");
}

// Works on a copy, so results keeps just the devices of the run however often this is called.
std::vector<bxUpdateRecord> bxFlashSummary::AllRecords() const
{
    std::vector<bxUpdateRecord> records = results;
    for (const bxNfuTarget& target : notFound) {
        bxUpdateRecord record;
        const wxString text = wxString::FromUTF8(target.text.c_str());
        // Just one of the three texts is filled. A serial target leaves address and MAC empty, and
        // PrintTable relies on that to find what to show in the address column.
        if (target.kind == bxNfuTarget::Kind::Mac)
            record.macText = text;
        else if (target.kind == bxNfuTarget::Kind::Serial)
            record.serialText = text;
        else
            record.addressText = text;
        record.outcome = bxUpdateOutcome::NotFound;
        record.message = bxNotFoundMessage(target);
        records.push_back(record);
    }
    return records;
}

void bxFlashSummary::PrintTable(std::ostream& out) const
{
    bxTextTable table({bxUtf8(_("Name")), bxUtf8(_("IP Address")), bxUtf8(_("Serial Nr")),
                       bxUtf8(_("Firmware before")), bxUtf8(_("Firmware after")), bxUtf8(_("Result")),
                       bxUtf8(_("Seconds"))});
    for (const bxUpdateRecord& r : AllRecords()) {
        // A target not found is named as given (its address, MAC or serial).
        const wxString address = r.outcome == bxUpdateOutcome::NotFound && r.addressText.empty()
                                     ? (r.macText.empty() ? r.serialText : r.macText)
                                     : r.addressText;
        table.AddRow({bxUtf8(r.name), bxUtf8(address), bxUtf8(r.serialText), bxUtf8(r.firmwareBefore),
                      bxUtf8(r.firmwareAfter), bxDescribeOutcome(r), Seconds(r.seconds)});
    }
    table.PrintAligned(out);
    out << "\n" << CountsLine() << "\n";
}

std::string bxFlashSummary::CountsLine() const
{
    // Counted from the report itself, so that the two can never disagree.
    const nlohmann::ordered_json counts = ToJson()["summary"];
    // A code that the summary does not hold counts as 0. The type has to stay unsigned long to
    // match the %lu in the format below.
    auto count = [&counts](bxUpdateOutcome outcome) {
        return counts.value(bxUpdateOutcomeCode(outcome), nlohmann::ordered_json(0)).get<unsigned long>();
    };
    return bxUtf8(wxString::Format(_("%lu updated, %lu current, %lu unconfirmed, %lu mismatch, %lu not suitable, "
                                     "%lu failed, %lu not tried, %lu interrupted, %lu not found"),
                                   count(bxUpdateOutcome::Updated), count(bxUpdateOutcome::Current),
                                   count(bxUpdateOutcome::Unconfirmed), count(bxUpdateOutcome::Mismatch),
                                   count(bxUpdateOutcome::NotSuitable), count(bxUpdateOutcome::Failed),
                                   count(bxUpdateOutcome::NotTried), count(bxUpdateOutcome::Interrupted),
                                   count(bxUpdateOutcome::NotFound)));
}

nlohmann::ordered_json bxFlashSummary::ToJson() const
{
    nlohmann::ordered_json report = bxUpdateReportJson(AllRecords(), image, imageChecksum);
    nlohmann::ordered_json missing = nlohmann::ordered_json::array();
    for (const bxNfuTarget& target : notFound)
        missing.push_back(target.text);
    report["not_found"] = missing;
    return report;
}

// A single missing target is enough for false, whatever the devices of the run report. With
// neither results nor missing targets the answer is true.
bool bxFlashSummary::AllUpdated() const
{
    if (!notFound.empty())
        return false;
    for (const bxUpdateRecord& r : results)
        if (!bxIsUpdateDone(r.outcome))
            return false;
    return true;
}
