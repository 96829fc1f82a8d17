/*
 * Turns update records into three shapes: a JSON report, CSV cells and a short count by outcome.
 * The JSON path hands each record to bxUpdateRecordToJson and tallies the outcomes on the way. The
 * CSV path first yields plain cells; bxCsvLine then quotes and joins them, so the header and the
 * rows can go through the same function. The functions share no state and need no order of calls.
 */
#include "common/support/UpdateReport.h"

#include <wx/intl.h>

#include <array>
#include <cstdio>

namespace {

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

nlohmann::ordered_json bxUpdateReportJson(const std::vector<bxUpdateRecord>& records, const std::string& imageFile,
                                          uint32_t imageChecksum)
{
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    // Starting from zero puts outcomes that did not occur into the summary too and fixes the key
    // order, as ordered_json keeps insertion order. The loop below relies on it: get<size_t>()
    // throws on the null that a missing key would create.
    for (size_t outcome = 0; outcome < bxUpdateOutcomeCount; ++outcome)
        counts[bxUpdateOutcomeCode(bxUpdateOutcome(outcome))] = 0;
    for (const bxUpdateRecord& record : records) {
        const char* code = bxUpdateOutcomeCode(record.outcome);
        counts[code] = counts[code].get<size_t>() + 1;
        devices.push_back(bxUpdateRecordToJson(record));
    }
    return {{"image", {{"file", imageFile}, {"crc32", HexText(imageChecksum)}}},
            {"devices", devices},
            {"summary", counts}};
}

std::vector<std::string> bxUpdateRecordCsvHeader()
{
    return {"started", "ended",           "name",           "ip",     "mac",     "serial",  "platform", "image",
            "size",    "crc32",           "firmware_before", "firmware_after", "result", "message", "seconds"};
}

// The cells must stay in the order of bxUpdateRecordCsvHeader, as position alone ties a value to
// its column. A negative platform or time leaves its zeroed buffer untouched and so gives an empty
// cell, while 0 seconds gives "0.0".
std::vector<std::string> bxUpdateRecordCsvFields(const bxUpdateRecord& r)
{
    char seconds[32] = {};
    if (r.seconds >= 0)
        std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    char platform[16] = {};
    if (r.platform >= 0)
        std::snprintf(platform, sizeof platform, "0x%04X", unsigned(r.platform));
    return {bxFormatUtc(r.startedMs),
            bxFormatUtc(r.endedMs),
            bxUtf8(r.name),
            bxUtf8(r.addressText),
            bxUtf8(r.macText),
            bxUtf8(r.serialText),
            platform,
            bxUtf8(r.image.file),
            r.image.known ? std::to_string(r.image.size) : std::string(),
            r.image.known ? HexText(r.image.crc32) : std::string(),
            bxUtf8(bxFirmwareValue(r.firmwareBefore)),
            bxUtf8(bxFirmwareValue(r.firmwareAfter)),
            bxUpdateOutcomeCode(r.outcome),
            bxUtf8(r.message),
            seconds};
}

std::string bxCsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // The extra quote goes in before the original: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string bxCsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + bxCsvField(fields[i]);
    return line + "\r\n";
}

wxString bxDescribeOutcomeCounts(const std::vector<bxUpdateRecord>& records)
{
    // Indexed by the enum's value, so its size must cover the last outcome.
    std::array<unsigned, bxUpdateOutcomeCount> counts{};
    for (const bxUpdateRecord& record : records)
        ++counts[size_t(record.outcome)];
    wxString text;
    for (size_t outcome = 0; outcome < bxUpdateOutcomeCount; ++outcome)
        if (counts[outcome] > 0)
            text += (text.empty() ? "" : ", ") +
                    wxString::Format("%u %s", counts[outcome], bxUpdateOutcomeText(bxUpdateOutcome(outcome)));
    return text;
}
