// The end of `nfu flash`: one row per target (name, address, serial, firmware
// before and after, result, seconds) as a table, and the same as a JSON
// report whose devices are update records (see bxUpdateRecord).
#pragma once

#include "common/support/UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

struct bxFlashSummary {
    std::vector<bxUpdateRecord> results;  // the devices of the run, in pool order
    std::vector<std::string> notFound;    // target addresses that no device answered from
    std::string image;                    // the image file
    uint32_t imageChecksum = 0;           // CRC-32 of the image padded to whole blocks

    void PrintTable(std::ostream& out) const;
    nlohmann::ordered_json ToJson() const;
    // True when every target holds the image: updated, or current already.
    bool AllUpdated() const;
    // The records of the not-found targets as well.
    std::vector<bxUpdateRecord> AllRecords() const;
};

// "updated", "failed: unable to connect to device", ... as the table shows it.
std::string bxDescribeOutcome(const bxUpdateRecord& result);
