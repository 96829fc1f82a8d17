// Reading a firmware image file and recognising it (plain or scrambled), as
// the window does before an update and nfu does to describe or flash an image.
#pragma once

#include "common/firmware/FirmwareImage.h"

#include <wx/string.h>

class bxFirmwareFile {
public:
    enum class Error {
        None,
        Unreadable,  // cannot be opened or read (the toolkit's log says why)
        TooLarge,    // more bytes than an image holds
        Wrong,       // neither a plain nor a scrambled image
    };

    // Reads the whole file (never more than an image holds) and leaves
    // `image` holding it, plain; on an error `image` is left as it was.
    static Error Load(const wxString& path, bxFirmwareImage& image);

    // What the user is told of a file that cannot be used (empty for None,
    // and for Unreadable, which the toolkit's log has told).
    static wxString DescribeError(Error error);
    // The image for a question or a plan: "fw.dfu (N bytes, platform 0x0A01,
    // CRC-32 1234ABCD)".
    static wxString Describe(const bxFirmwareImage& image);
};
