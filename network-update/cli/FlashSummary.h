// The end of `nfu flash`: one row per target (name, address, serial, firmware
// before and after, result, seconds) as a table, and the same as a JSON
// report whose devices are update records (see bxUpdateRecord).
#pragma once

#include "cli/NfuOptions.h"
#include "common/support/UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

struct bxFlashSummary {
    std::vector<bxUpdateRecord> results;  // the devices of the run, in address order
    std::vector<bxNfuTarget> notFound;    // exact targets that no device answered for
    std::string image;                    // the image file
    uint32_t imageChecksum = 0;           // CRC-32 of the image padded to whole blocks

    void PrintTable(std::ostream& out) const;
    // The report: image, devices (update records, the not-found targets
    // last), summary (a count per result code), not_found (the targets as
    // given).
    nlohmann::ordered_json ToJson() const;
    // "1 updated, 0 current, ...": the report's summary in words, every
    // result code counted exactly as there.
    std::string CountsLine() const;
    // True when every target holds the image: updated, or current already.
    bool AllUpdated() const;
    // The records of the not-found targets as well.
    std::vector<bxUpdateRecord> AllRecords() const;
};

// The message of a not-found target: "no device answers from this address"...
wxString bxNotFoundMessage(const bxNfuTarget& target);

// "updated", "failed: unable to connect to device", ... as the table shows it.
std::string bxDescribeOutcome(const bxUpdateRecord& result);
