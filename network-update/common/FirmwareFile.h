// Reading a firmware image file into a buffer and recognising it, as the
// endpoint does before an update and nfu does to describe an image.
#pragma once

#include "common/FirmwareImage.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class bxFirmwareFile {
public:
    enum class Error {
        None,
        Unreadable,  // cannot be opened or read (the toolkit's log says why)
        TooLarge,    // more bytes than the buffer holds
        Wrong,       // neither a plain nor a scrambled image
    };

    // Reads the file into `buffer` (at most `capacity` bytes; the bytes after
    // the image up to one block are zeroed, so a short image's header fields
    // read as zeros) and leaves it plain. `size` and `kind` tell what was read.
    static Error Load(const wxString& path, uint8_t* buffer, size_t capacity, size_t& size,
                      bxFirmwareImage::Kind& kind);

    // CRC-32 (zlib's polynomial) of the image padded with zeros to whole
    // 256-byte blocks: what a device holds after the update.
    static uint32_t StoredChecksum(const uint8_t* image, size_t size);
};
