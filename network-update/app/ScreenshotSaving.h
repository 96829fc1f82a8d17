// What the window does with the picture of a device's display: it asks where
// to save it ("Save Screenshot", proposing the device's name and the time,
// asking before it overwrites a file) and writes it there whole, or says why
// not. The question goes through the endpoint's prompt queue, as the picture
// arrives while the endpoint handles a datagram.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

class bxPromptQueue;
struct bxScreenshot;
class wxWindow;

// `deviceName`: the name of the device that sent it, as listed (may be empty).
void bxOfferScreenshot(bxPromptQueue& prompts, wxWindow* parent, const bxScreenshot& screenshot,
                       const wxString& deviceName);

// "<device name>-<yyyymmdd-hhmm>.bmp"; characters that a file name cannot
// hold on Windows or Linux (and control characters) become '_', and a device
// without name is "screenshot".
wxString bxScreenshotFileName(const wxString& deviceName, const wxDateTime& when);
