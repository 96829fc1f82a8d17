/*
 * Loads a firmware file into an image and words the errors and the image for the user. Load
 * assigns the caller's image only after the size check and the recognition have passed, so a
 * failed load leaves it as it was.
 */
#include "common/firmware/FirmwareFile.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>

bxFirmwareFile::Error bxFirmwareFile::Load(const wxString& path, bxFirmwareImage& image)
{
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return Error::Unreadable;
    std::vector<uint8_t> bytes(bxFirmwareImage::MAX_SIZE);
    size_t size = 0;
    // One read may return fewer bytes than asked for, so each pass goes on at `size` until the
    // buffer is full or a read gives 0, the end of the file.
    while (size < bytes.size()) {
        const ssize_t count = file.Read(bytes.data() + size, bytes.size() - size);
        if (count == wxInvalidOffset)
            return Error::Unreadable;
        if (count == 0)
            break;
        size += size_t(count);
    }
    // Whatever the file claims its length to be, one byte more than an image
    // holds is enough to refuse it.
    uint8_t more;
    // A file of exactly MAX_SIZE bytes reads 0 here and passes.
    if (size == bytes.size() && file.Read(&more, 1) > 0)
        return Error::TooLarge;
    bytes.resize(size);
    const bxFirmwareImage::Kind kind = bxFirmwareImage::Recognise(bytes.data(), size);
    if (kind == bxFirmwareImage::Kind::Wrong)
        return Error::Wrong;
    image = bxFirmwareImage(std::move(bytes), std::string(wxFileName(path).GetFullName().utf8_str()), kind);
    return Error::None;
}

wxString bxFirmwareFile::DescribeError(Error error)
{
    switch (error) {
    case Error::TooLarge:
        return wxString::Format(_("Firmware File is too large: at most %u bytes fit."),
                                unsigned(bxFirmwareImage::MAX_SIZE));
    case Error::Wrong:
        return _("Firmware File is wrong");
    case Error::None:
    // Unreadable gives the empty text just as None does, so an empty result is no sign of success.
    case Error::Unreadable:
        break;
    }
    return wxString();
}

wxString bxFirmwareFile::Describe(const bxFirmwareImage& image)
{
    return wxString::Format(_("%s (%u bytes, platform 0x%04X, CRC-32 %08X)"), wxString::FromUTF8(image.FileName()),
                            unsigned(image.Size()), unsigned(image.Platform()), unsigned(image.Checksum()));
}
