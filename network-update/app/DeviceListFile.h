// "Save List...": the devices the list shows, in its order, as a file: CSV
// or JSON (by the file's extension) under the keys nfu scan writes, with the
// "Update" column's text under "update".
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class bxUpdateDevice;

namespace bxDeviceListFile {

// False with the reason; a file that could not be written whole is removed.
bool Save(const std::vector<const bxUpdateDevice*>& devices, const wxString& path, std::string& error);

// The file's text.
std::string ToJson(const std::vector<const bxUpdateDevice*>& devices);
std::string ToCsv(const std::vector<const bxUpdateDevice*>& devices);

}  // namespace bxDeviceListFile
