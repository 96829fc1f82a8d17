// Recognises arbitrary files as firmware images, in a buffer of their exact
// size, and checks what recognition promises: a plain image is left as it
// is, a scrambled one ends plain and scrambles back to the file, anything
// else is left as it was.
#include "common/firmware/FirmwareImage.h"
#include "common/firmware/Scrambler.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(image.get(), data, size);
    const bxFirmwareImage::Kind kind = bxFirmwareImage::Recognise(image.get(), size);
    bool kept = size == 0 || std::memcmp(image.get(), data, size) == 0;
    switch (kind) {
    case bxFirmwareImage::Kind::Plain:
    case bxFirmwareImage::Kind::Wrong:
        if (!kept)
            std::abort();
        break;
    case bxFirmwareImage::Kind::Scrambled:
        if (!bxFirmwareImage::HasSignature(image.get(), size))
            std::abort();
        bxScrambler::Apply(image.get(), size);
        if (std::memcmp(image.get(), data, size) != 0)
            std::abort();
        break;
    }
    return 0;
}
