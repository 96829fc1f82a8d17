// Choosing and loading a firmware image: the file is read whole into the
// endpoint's buffer, recognised as plain or scrambled (and then unscrambled
// in place), and the transfer starts at the next tick.
#include "common/FirmwareFile.h"
#include "common/FirmwareImage.h"
#include "common/UpdateSocket.h"
#include "common/UserInterface.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <cstring>

namespace {

const char* const FIRMWARE_WILDCARD = "Firmware (*dfu)|*dfu";

}  // namespace

bool bxUpdateSocket::OpenFirmwareAndStart()
{
    if (m_State != ST_IDLE)
        return false;
    if (!m_ImageBuffer) {
        // Without a socket nothing could be sent: say so before asking for a file.
        ShowMessage(_("No firmware can be loaded: the Firmware Update Socket is not working."), _("Error"),
                    wxOK | wxICON_ERROR);
        return false;
    }
    int parallel = m_Parallel;
    wxString expectedFirmware = m_ExpectedFirmware;
    const wxString path =
        bxGetUserInterface().ChooseFirmwareFile(m_Owner, _("Select new Firmware"), m_FirmwarePath, FIRMWARE_WILDCARD,
                                                wxFD_OPEN | wxFD_FILE_MUST_EXIST, "filedlg", parallel,
                                                expectedFirmware);
    SetParallelTransfers(parallel);
    if (!path.empty())
        m_ExpectedFirmware = expectedFirmware;
    if (m_State != ST_IDLE)  // something else started while the dialog was open
        return false;
    if (path.empty())
        return false;
    m_FirmwarePath = path;
    if (!LoadImage(path))
        return false;
    // Before the first device is touched: which image, how many devices.
    const int count = int(CountSelectedDevices());
    const wxString question =
        wxString::Format(wxPLURAL("Update %d device with %s?", "Update %d devices with %s?", count), count,
                         DescribeImage());
    if (!bxGetUserInterface().ConfirmUpdate(question, m_Owner))
        return false;
    if (m_State != ST_IDLE)  // something else started while the question was open
        return false;
    BeginLoadedRun();
    return true;
}

bool bxUpdateSocket::StartUpdate(const wxString& path)
{
    if (m_State != ST_IDLE)
        return false;
    if (!m_ImageBuffer) {
        ShowMessage(_("No firmware can be loaded: the Firmware Update Socket is not working."), _("Error"),
                    wxOK | wxICON_ERROR);
        return false;
    }
    m_FirmwarePath = path;
    if (!LoadImage(path))
        return false;
    BeginLoadedRun();
    return true;
}

void bxUpdateSocket::BeginLoadedRun()
{
    std::memcpy(m_EraseWord, m_ImageBuffer.get() + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
    BeginRun();
    m_State = ST_NEXT_DEVICE;
}

wxString bxUpdateSocket::DescribeImage() const
{
    const unsigned platform =
        m_ImageSize > bxFirmwareImage::PLATFORM_OFFSET + 1
            ? unsigned(m_ImageBuffer[bxFirmwareImage::PLATFORM_OFFSET] << 8 | m_ImageBuffer[bxFirmwareImage::PLATFORM_OFFSET + 1])
            : 0u;
    return wxString::Format(_("%s (%u bytes, platform 0x%04X, CRC-32 %08X)"), m_ImageInfo.file,
                            unsigned(m_ImageInfo.size), platform, unsigned(m_ImageInfo.crc32));
}

bool bxUpdateSocket::LoadImage(const wxString& path)
{
    m_ImageSize = 0;
    size_t size = 0;
    bxFirmwareImage::Kind kind;
    switch (bxFirmwareFile::Load(path, m_ImageBuffer.get(), IMAGE_BUFFER_SIZE, size, kind)) {
    case bxFirmwareFile::Error::None:
        m_ImageSize = uint32_t(size);
        m_ImageInfo.file = wxFileName(path).GetFullName();
        m_ImageInfo.size = m_ImageSize;
        m_ImageInfo.crc32 = bxFirmwareFile::StoredChecksum(m_ImageBuffer.get(), size);
        m_ImageInfo.known = true;
        return true;
    case bxFirmwareFile::Error::Unreadable:
        return false;  // the toolkit has logged why
    case bxFirmwareFile::Error::TooLarge:
        ShowMessage(wxString::Format(_("Firmware File is too large: at most %u bytes fit."),
                                     unsigned(IMAGE_BUFFER_SIZE)),
                    _("Error"), wxOK | wxICON_ERROR);
        return false;
    case bxFirmwareFile::Error::Wrong:
        break;
    }
    ShowMessage(_("Firmware File is wrong"), _("Error"), wxOK | wxICON_ERROR);
    return false;
}
