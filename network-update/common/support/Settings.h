// The program's persisted settings: the registry on Windows
// (HKEY_CURRENT_USER\Software\<vendor>\<application>), on Linux the user's
// file ~/.Torvane_Firmware_Update_Settings, read after the system-wide one.
// The window and nfu read and write the same.
#pragma once

#include <wx/confbase.h>

#include <memory>

namespace bxSettings {

constexpr const char* APPLICATION = "Torvane_Firmware_Update_Settings";
constexpr const char* VENDOR = "Quintor, Powered by Torvane lighting";

// The macaddress.txt file chosen last.
constexpr const char* MAC_FILE = "MAC_File";
// How many devices the window updates at once.
constexpr const char* PARALLEL_UPDATES = "ParallelUpdates";
// The firmware file chosen last, and the firmware text the devices were to
// report after it (empty: any).
constexpr const char* FIRMWARE_FILE = "FirmwareFile";
constexpr const char* EXPECTED_FIRMWARE = "ExpectedFirmware";

std::unique_ptr<wxConfigBase> Open();

}  // namespace bxSettings
