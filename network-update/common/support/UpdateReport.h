// A run's update records as files a technician keeps: the JSON report (nfu's
// --report, the window's results) and CSV rows (nfu journal --format csv,
// the window's results). One writer for both front ends, so that what one
// saves the other's readers take.
#pragma once

#include "common/support/UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// {"image": {"file", "crc32"}, "devices": [records], "summary": {result: count}}.
nlohmann::ordered_json bxUpdateReportJson(const std::vector<bxUpdateRecord>& records, const std::string& imageFile,
                                          uint32_t imageChecksum);

// The CSV columns of a record: started, ended, name, ip, mac, serial,
// platform, image, size, crc32, firmware_before, firmware_after, result,
// message, seconds.
std::vector<std::string> bxUpdateRecordCsvHeader();
std::vector<std::string> bxUpdateRecordCsvFields(const bxUpdateRecord& record);

// RFC 4180: a field with a comma, a quote or a line break in quotes (quotes
// doubled).
std::string bxCsvField(const std::string& text);
// The fields joined by commas, with CR LF.
std::string bxCsvLine(const std::vector<std::string>& fields);

// "7 updated, 1 not suitable": the outcomes that occur, in the outcomes'
// order, in the user's words.
wxString bxDescribeOutcomeCounts(const std::vector<bxUpdateRecord>& records);
