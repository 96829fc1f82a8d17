// Choosing and loading a firmware image: the file is read whole into the
// endpoint's buffer, recognised as plain or scrambled (and then unscrambled
// in place), and the transfer starts at the next tick.
#include "common/FirmwareImage.h"
#include "common/UpdateSocket.h"
#include "common/UserInterface.h"

#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/intl.h>

#include <algorithm>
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
    const wxString path =
        bxGetUserInterface().ChooseFileToOpen(m_Owner, _("Select new Firmware"), wxEmptyString, m_FirmwarePath,
                                              FIRMWARE_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, "filedlg");
    if (m_State != ST_IDLE)  // something else started while the dialog was open
        return false;
    if (path.empty())
        return false;
    m_FirmwarePath = path;
    if (!LoadImage(path))
        return false;

    m_NotSuitableShown = false;
    m_UnknownAddressShown = false;
    m_FinishUnconfirmed = false;
    m_UnconfirmedDevices.clear();
    std::memcpy(m_EraseWord, m_ImageBuffer.get() + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
    m_State = ST_NEXT_DEVICE;
    return true;
}

bool bxUpdateSocket::LoadImage(const wxString& path)
{
    m_ImageSize = 0;
    m_WriteOffset = 0;
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;  // the toolkit has logged why
    uint8_t* buffer = m_ImageBuffer.get();
    size_t size = 0;
    while (size < IMAGE_BUFFER_SIZE) {
        const ssize_t count = file.Read(buffer + size, IMAGE_BUFFER_SIZE - size);
        if (count == wxInvalidOffset)
            return false;  // logged by the toolkit
        if (count == 0)
            break;
        size += size_t(count);
    }
    // Whatever the file claims its length to be, one byte more than the
    // buffer holds is enough to refuse it.
    uint8_t more;
    if (size == IMAGE_BUFFER_SIZE && file.Read(&more, 1) > 0) {
        ShowMessage(wxString::Format(_("Firmware File is too large: at most %u bytes fit."),
                                     unsigned(IMAGE_BUFFER_SIZE)),
                    _("Error"), wxOK | wxICON_ERROR);
        return false;
    }
    // The header fields of a very short image read as zeros, not as what a
    // previous image left behind.
    std::memset(buffer + size, 0, std::min<size_t>(IMAGE_BUFFER_SIZE - size, bxProtocol::WRITE_BLOCK_DATA_SIZE));

    if (bxFirmwareImage::Recognise(buffer, size) == bxFirmwareImage::Kind::Wrong) {
        ShowMessage(_("Firmware File is wrong"), _("Error"), wxOK | wxICON_ERROR);
        return false;
    }
    m_ImageSize = uint32_t(size);
    return true;
}
