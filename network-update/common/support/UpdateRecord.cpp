/*
 * Converts update records to JSON and back, together with the outcome codes, UTC times and texts
 * they consist of. Unknown values, held as negative numbers or empty texts in the record, mostly
 * become null, and reading null leaves the record's field as it was. The OUTCOMES table serves
 * both directions, and bxFormatUtc and bxParseUtc are counterparts to the second. Stored values do
 * not depend on the user's language; only bxUpdateOutcomeText is translated.
 */
#include "common/support/UpdateRecord.h"

#include "common/protocol/InfoReply.h"

#include <wx/intl.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

struct OutcomeName {
    bxUpdateOutcome outcome;
    const char* code;
};

// These codes are what stored records hold: after a change to one, bxUpdateRecordFromJson refuses
// records written with the old code. A new outcome needs a row here, or it is written as
// "unknown", which does not read back.
const OutcomeName OUTCOMES[] = {
    {bxUpdateOutcome::Updated, "updated"},          {bxUpdateOutcome::Current, "current"},
    {bxUpdateOutcome::Unconfirmed, "unconfirmed"},  {bxUpdateOutcome::Mismatch, "mismatch"},
    {bxUpdateOutcome::NotSuitable, "not-suitable"}, {bxUpdateOutcome::Failed, "failed"},
    {bxUpdateOutcome::NotTried, "not-tried"},       {bxUpdateOutcome::Interrupted, "interrupted"},
    {bxUpdateOutcome::NotFound, "not-found"},
};

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Counts years from March, so that a leap day is the last day of its year: January and
    // February belong to the year before.
    year -= month <= 2;
    // Division truncates towards zero; the -399 makes it round down for negative years, so that
    // yearOfEra stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    // March is month 0 here. April gives (153 * 1 + 2) / 5 = 31, the days of March before it. The
    // -3 wraps as unsigned and the sum wraps back.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the year is 1969, era 4 and dayOfEra 135080: 4 * 146097 + 135080 - 719468 =
    // 0.
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

nlohmann::ordered_json TextOrNull(const wxString& text)
{
    if (text.empty())
        return nullptr;
    return bxUtf8(text);
}

nlohmann::ordered_json TimeOrNull(int64_t milliseconds)
{
    if (milliseconds < 0)
        return nullptr;
    return bxFormatUtc(milliseconds);
}

// The serial number as the scan's JSON gives it: a number, or null for a
// device without one ("-") or not known.
nlohmann::ordered_json SerialJson(const wxString& serialText)
{
    // A "-" does not convert and so becomes null; bxUpdateRecordFromJson turns null into "-"
    // again.
    unsigned long serial = 0;
    if (serialText.empty() || !serialText.ToULong(&serial) || serial > 0xFFFF)
        return nullptr;
    return serial;
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// A whole number from 0 to `maximum`, as JSON may hold it (signed or not).
bool ReadCount(const nlohmann::json& field, uint64_t maximum, uint64_t& value)
{
    // Unsigned is asked first, because a value above the signed 64-bit range would turn negative
    // when read as signed. A number with a fraction part, even 5.0, is refused.
    if (field.is_number_unsigned())
        value = field.get<uint64_t>();
    else if (field.is_number_integer() && field.get<int64_t>() >= 0)
        value = uint64_t(field.get<int64_t>());
    else
        return false;
    return value <= maximum;
}

// Reads an optional text field; false when it is there but no text.
bool ReadText(const nlohmann::json& json, const char* key, wxString& text)
{
    const auto field = json.find(key);
    if (field == json.end() || field->is_null())
        return true;
    if (!field->is_string())
        return false;
    text = FromUtf8(field->get<std::string>());
    return true;
}

bool ReadTime(const nlohmann::json& json, const char* key, int64_t& milliseconds)
{
    // A missing or null time counts as success and leaves the caller's value, so only a malformed
    // one fails.
    const auto field = json.find(key);
    if (field == json.end() || field->is_null())
        return true;
    return field->is_string() && bxParseUtc(field->get<std::string>(), milliseconds);
}

}  // namespace

std::string bxUtf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    // Copied by length, so a zero character inside the text does not cut it short.
    return std::string(bytes.data(), bytes.length());
}

wxString bxFirmwareValue(const wxString& firmware)
{
    // The text for missing firmware may arrive translated. It is turned back into the untranslated
    // one, so that records from users of different languages compare equal.
    return firmware == wxGetTranslation(bxInfoReply::NO_FIRMWARE) ? wxString(bxInfoReply::NO_FIRMWARE) : firmware;
}

const char* bxUpdateOutcomeCode(bxUpdateOutcome outcome)
{
    for (const OutcomeName& name : OUTCOMES)
        if (name.outcome == outcome)
            return name.code;
    return "unknown";
}

bool bxParseUpdateOutcome(const std::string& code, bxUpdateOutcome& outcome)
{
    for (const OutcomeName& name : OUTCOMES)
        if (code == name.code) {
            outcome = name.outcome;
            return true;
        }
    // An unknown code leaves the caller's outcome as it was.
    return false;
}

wxString bxUpdateOutcomeText(bxUpdateOutcome outcome)
{
    // Without a default label the compiler can warn when a new outcome has no text here.
    switch (outcome) {
    case bxUpdateOutcome::Updated:
        return _("updated");
    case bxUpdateOutcome::Current:
        return _("current");
    case bxUpdateOutcome::Unconfirmed:
        return _("unconfirmed");
    case bxUpdateOutcome::Mismatch:
        return _("mismatch");
    case bxUpdateOutcome::NotSuitable:
        return _("not suitable");
    case bxUpdateOutcome::Failed:
        return _("failed");
    case bxUpdateOutcome::NotTried:
        return _("not tried");
    case bxUpdateOutcome::Interrupted:
        return _("interrupted");
    case bxUpdateOutcome::NotFound:
        return _("not found");
    }
    return wxString();
}

bool bxIsUpdateDone(bxUpdateOutcome outcome)
{
    // A device that was already current needs nothing more, so it counts as done too.
    return outcome == bxUpdateOutcome::Updated || outcome == bxUpdateOutcome::Current;
}

std::string bxFormatUtc(int64_t milliseconds)
{
    if (milliseconds < 0)
        return std::string();
    // Fractions of a second are dropped: 1500 gives 1970-01-01T00:00:01Z.
    const std::time_t seconds = std::time_t(milliseconds / 1000);
    // The variants that fill a caller's structure are used because plain gmtime shares one buffer
    // between threads.
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    // Large enough for any field values: six numbers of up to 11 characters, six separators and
    // the terminating zero make 73.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

bool bxParseUtc(const std::string& text, int64_t& milliseconds)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The extra %c catches text after the date: a count of 3 means that nothing followed. Hour,
    // minute and second stay 0, so a date alone means midnight UTC.
    const bool dateOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3;
    // sscanf returns 6 even when the literal Z does not match, since it counts conversions only;
    // hence the separate look at the last character.
    const bool dateTime = !dateOnly && text.size() == 20 &&
                          std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c", &year, &month, &day, &hour,
                                      &minute, &second, &tail) == 6 &&
                          text.back() == 'Z';
    if (!dateOnly && !dateTime)
        return false;
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    const int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day));
    // 1970-01-02T00:00:01Z is day 1: 1 * 24 * 60 * 60000 + 1000 = 86401000.
    milliseconds = ((days * 24 + hour) * 60 + minute) * 60000 + int64_t(second) * 1000;
    return true;
}

int64_t bxNowUtcMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

nlohmann::ordered_json bxUpdateRecordToJson(const bxUpdateRecord& r)
{
    nlohmann::ordered_json image = nullptr;
    if (r.image.known) {
        char crc[16];
        // Padded to eight digits: 0x1A2B is stored as "00001A2B", text that is read back in base
        // 16.
        std::snprintf(crc, sizeof crc, "%08X", r.image.crc32);
        image = {{"file", bxUtf8(r.image.file)}, {"size", r.image.size}, {"crc32", crc}};
    }
    // A list of pairs that each start with a text becomes a JSON object, and ordered_json keeps
    // the fields in this order.
    return {{"started", TimeOrNull(r.startedMs)},
            {"ended", TimeOrNull(r.endedMs)},
            {"name", bxUtf8(r.name)},
            {"ip", TextOrNull(r.addressText)},
            {"mac", TextOrNull(r.macText)},
            {"serial", SerialJson(r.serialText)},
            {"platform", r.platform < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.platform)},
            {"image", image},
            {"firmware_before", TextOrNull(bxFirmwareValue(r.firmwareBefore))},
            {"firmware_after", TextOrNull(bxFirmwareValue(r.firmwareAfter))},
            {"result", bxUpdateOutcomeCode(r.outcome)},
            {"message", TextOrNull(r.message)},
            {"seconds", r.seconds < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.seconds)}};
}

// Fills the record as it goes, so after false it may be partly filled. Missing fields mostly keep
// what the record held before: pass a fresh one. Only "result" is required, and fields not known
// here, such as those the journal adds, are ignored.
bool bxUpdateRecordFromJson(const nlohmann::json& json, bxUpdateRecord& r, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!json.is_object())
        return fail("not an object");
    const auto result = json.find("result");
    if (result == json.end() || !result->is_string() || !bxParseUpdateOutcome(result->get<std::string>(), r.outcome))
        return fail("no known result");
    if (!ReadTime(json, "started", r.startedMs) || !ReadTime(json, "ended", r.endedMs))
        return fail("a time is not of the form 2026-12-17T21:45:15Z");
    if (!ReadText(json, "name", r.name) || !ReadText(json, "ip", r.addressText) || !ReadText(json, "mac", r.macText) ||
        !ReadText(json, "firmware_before", r.firmwareBefore) || !ReadText(json, "firmware_after", r.firmwareAfter) ||
        !ReadText(json, "message", r.message))
        return fail("a text field holds no text");
    const auto serial = json.find("serial");
    if (serial != json.end() && !serial->is_null()) {
        uint64_t value = 0;
        if (!ReadCount(*serial, 0xFFFF, value))
            return fail("the serial number is no number from 0 to 65535");
        r.serialText = wxString::Format("%u", unsigned(value));
    } else {
        r.serialText = "-";
    }
    const auto platform = json.find("platform");
    if (platform != json.end() && !platform->is_null()) {
        uint64_t value = 0;
        if (!ReadCount(*platform, 0xFFFF, value))
            return fail("the platform is no number from 0 to 65535");
        r.platform = int32_t(value);
    }
    const auto image = json.find("image");
    if (image != json.end() && !image->is_null()) {
        if (!image->is_object())
            return fail("the image is no object");
        const auto size = image->find("size");
        const auto crc = image->find("crc32");
        unsigned long checksum = 0;
        uint64_t bytes = 0;
        // Unlike the other fields, size and checksum must be there once an image is given; a
        // missing file name is accepted.
        if (!ReadText(*image, "file", r.image.file) || size == image->end() || !ReadCount(*size, UINT32_MAX, bytes) ||
            crc == image->end() || !crc->is_string() || !wxString(crc->get<std::string>()).ToULong(&checksum, 16))
            return fail("the image needs file, size and crc32");
        r.image.size = uint32_t(bytes);
        r.image.crc32 = uint32_t(checksum);
        r.image.known = true;
    }
    const auto seconds = json.find("seconds");
    if (seconds != json.end() && !seconds->is_null()) {
        if (!seconds->is_number())
            return fail("seconds is no number");
        r.seconds = seconds->get<double>();
    }
    uint32_t address = 0;
    const std::string ip = bxUtf8(r.addressText);
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 && c < 256 &&
        d < 256)
        address = a << 24 | b << 16 | c << 8 | d;
    r.address = address;
    return true;
}
