// What each command says when no device is selected, as one table with an
// English and a German column: the English tests (tests/app) read the one,
// the German tests (tests/i18n) the other (UTF-8).
#pragma once

#include "app/FirmwareUpdateFrame.h"

namespace frametest {

struct NoDeviceCase {
    int command;
    const char* text;
    const char* caption;
    const char* germanText;
    const char* germanCaption;
};

inline const NoDeviceCase kNoDeviceCases[] = {
    {bxFirmwareUpdateFrame::ID_FLASH, "No Device Selected", "Flash Firmware", "Kein Gerät ausgewählt",
     "Firmware aufspielen"},
    {bxFirmwareUpdateFrame::ID_SET_IP, "No Device Selected", "Set IP", "Kein Gerät ausgewählt", "IP setzen"},
    {bxFirmwareUpdateFrame::ID_SCREENSHOT, "No Device Selected", "Screenshot", "Kein Gerät ausgewählt",
     "Bildschirmfoto"},
    // MAC and serial says it in English in every language, as it always has.
    {bxFirmwareUpdateFrame::ID_MAC_SERIAL, "No Device selected", "Message", "No Device selected", "Message"},
};

}  // namespace frametest
