/*
 * Tells plain images from scrambled ones by their first two bytes, testing the data as it stands
 * and then again after unscrambling it in place.
 */
#include "common/FirmwareImage.h"

#include "common/Scrambler.h"

constexpr uint8_t bxFirmwareImage::SIGNATURE[2];

bool bxFirmwareImage::HasSignature(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == SIGNATURE[0] && data[1] == SIGNATURE[1];
}

bxFirmwareImage::Kind bxFirmwareImage::Recognise(uint8_t* data, size_t size)
{
    if (HasSignature(data, size))
        return Kind::Plain;
    bxScrambler::Apply(data, size);
    if (HasSignature(data, size))
        return Kind::Scrambled;
    bxScrambler::Apply(data, size);  // scrambling again gives back the original
    return Kind::Wrong;
}
