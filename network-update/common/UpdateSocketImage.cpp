// Choosing and loading a firmware image: the file is read whole into the
// endpoint's buffer, recognised as plain or scrambled (and then unscrambled
// in place), and the transfer starts at the next tick.
#include "common/FirmwareFile.h"
#include "common/FirmwareImage.h"
#include "common/UpdateSocket.h"
#include "common/UserInterface.h"

#include <wx/filedlg.h>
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
    const wxString path =
        bxGetUserInterface().ChooseFirmwareFile(m_Owner, _("Select new Firmware"), m_FirmwarePath, FIRMWARE_WILDCARD,
                                                wxFD_OPEN | wxFD_FILE_MUST_EXIST, "filedlg", parallel);
    SetParallelTransfers(parallel);
    if (m_State != ST_IDLE)  // something else started while the dialog was open
        return false;
    if (path.empty())
        return false;
    return StartUpdate(path);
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

    std::memcpy(m_EraseWord, m_ImageBuffer.get() + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
    BeginRun();
    m_State = ST_NEXT_DEVICE;
    return true;
}

bool bxUpdateSocket::LoadImage(const wxString& path)
{
    m_ImageSize = 0;
    size_t size = 0;
    bxFirmwareImage::Kind kind;
    switch (bxFirmwareFile::Load(path, m_ImageBuffer.get(), IMAGE_BUFFER_SIZE, size, kind)) {
    case bxFirmwareFile::Error::None:
        m_ImageSize = uint32_t(size);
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
