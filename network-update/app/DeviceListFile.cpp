/*
 * Turns a list of devices into JSON or CSV text and writes it to a file. Both formats take their
 * values from the device facts and add the update state last, in the order of the devices given.
 */
#include "app/DeviceListFile.h"

#include "app/WholeFile.h"
#include "common/endpoint/DeviceFacts.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/support/UpdateReport.h"

#include <wx/filename.h>

namespace bxDeviceListFile {

std::string ToJson(const std::vector<const bxUpdateDevice*>& devices)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const bxUpdateDevice* device : devices) {
        nlohmann::ordered_json facts = bxDeviceFacts(*device).ToJson();
        facts["update"] = bxUtf8(device->GetUpdateState());
        list.push_back(facts);
    }
    // Bytes that are not valid UTF-8 become replacement characters instead of making the dump
    // throw; other non-ASCII text stays unescaped.
    return list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string ToCsv(const std::vector<const bxUpdateDevice*>& devices)
{
    std::vector<std::string> header(bxDeviceFacts::KEYS.begin(), bxDeviceFacts::KEYS.end());
    // Last in the header because each row below appends its update state last.
    header.push_back("update");
    std::string text = bxCsvLine(header);
    for (const bxUpdateDevice* device : devices) {
        const bxDeviceFacts facts(*device);
        std::vector<std::string> row;
        for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
            row.push_back(bxUtf8(facts.Text(key)));
        row.push_back(bxUtf8(device->GetUpdateState()));
        text += bxCsvLine(row);
    }
    return text;
}

bool Save(const std::vector<const bxUpdateDevice*>& devices, const wxString& path, std::string& error)
{
    // The extension's case doesn't matter; any other extension, or none, gives CSV.
    const std::string text = wxFileName(path).GetExt().Lower() == "json" ? ToJson(devices) : ToCsv(devices);
    return bxWriteWholeFile(path, text, error);
}

}  // namespace bxDeviceListFile
