// One record of one device's update: who the device is, which image it was
// given, what it ran before and reports after, and what became of it. The
// same record is nfu's report, a line of the update journal and a row of the
// window's results; its JSON form is written down once, in the README.
#pragma once

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <cstdint>
#include <string>

enum class bxUpdateOutcome {
    Updated,      // the device acknowledged its finish and reported again, with firmware
    Current,      // it already reported the expected firmware: not touched
    Unconfirmed,  // it reported again, but never acknowledged its finish
    Mismatch,     // after its update it reports another firmware than expected
    NotSuitable,  // the image is for another platform
    Failed,       // the run gave up on it; the message says why
    NotTried,     // the run ended before it
    Interrupted,  // the run was stopped while the device was being updated
    NotFound,     // no device answers from a target address (nfu)
};
constexpr size_t bxUpdateOutcomeCount = size_t(bxUpdateOutcome::NotFound) + 1;

// The one spelling of each outcome that reports and the journal carry:
// "updated", "current", "unconfirmed", "mismatch", "not-suitable", "failed",
// "not-tried", "interrupted", "not-found".
const char* bxUpdateOutcomeCode(bxUpdateOutcome outcome);
bool bxParseUpdateOutcome(const std::string& code, bxUpdateOutcome& outcome);
// The outcome in the user's words: "updated", "not suitable"... (translated).
wxString bxUpdateOutcomeText(bxUpdateOutcome outcome);
// Whether the outcome leaves the device holding the intended firmware.
bool bxIsUpdateDone(bxUpdateOutcome outcome);

// The image a record names.
struct bxUpdateImage {
    wxString file;       // the file's name, without its folder
    uint32_t size = 0;   // bytes
    uint32_t crc32 = 0;  // of the image padded with zeros to whole blocks, as devices hold it
    bool known = false;
};

struct bxUpdateRecord {
    // UTC milliseconds since 1970; < 0: not known (a device not tried).
    int64_t startedMs = -1;
    int64_t endedMs = -1;
    wxString name;
    wxString macText;      // "00:50:C2:00:00:01"; empty: not known
    wxString addressText;  // "10.77.0.10"
    uint32_t address = 0;  // host order
    wxString serialText;   // "1234", or "-" for a device without serial number
    int32_t platform = -1; // < 0: not known
    bxUpdateImage image;
    wxString firmwareBefore;  // as listed when its update began; empty: not known
    wxString firmwareAfter;   // as it reported after its update; empty: not known
    bxUpdateOutcome outcome = bxUpdateOutcome::NotTried;
    wxString message;      // why it failed, was skipped or was not tried; empty: none
    double seconds = -1;   // from its first request to its end; < 0: not known
};

// UTF-8 bytes of a text, for JSON and the terminal.
std::string bxUtf8(const wxString& text);
// A device's firmware text as reports and the journal give it in every
// language ("No firmware" stays English, as the keys do).
wxString bxFirmwareValue(const wxString& firmware);

// "2026-12-17T21:45:15Z"; the empty text for a time not known.
std::string bxFormatUtc(int64_t milliseconds);
// Reads that form back (also "2026-12-17", midnight UTC); false for anything else.
bool bxParseUtc(const std::string& text, int64_t& milliseconds);
// The wall clock now, UTC milliseconds since 1970.
int64_t bxNowUtcMilliseconds();

// The record's JSON object; what is not known is null.
nlohmann::ordered_json bxUpdateRecordToJson(const bxUpdateRecord& record);
// Reads a record back; false (with the reason) when a field has the wrong
// type or the result is unknown. Fields that are missing stay not known.
bool bxUpdateRecordFromJson(const nlohmann::json& json, bxUpdateRecord& record, std::string* error = nullptr);
