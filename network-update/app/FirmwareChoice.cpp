/*
 * Leads from the Update command to a running update: file dialog, image loading, confirmation,
 * start. Each step can end the sequence, and then no update starts. The endpoint can change state
 * while a dialog is open, so its idle state is tested again after each question. The dialog's run
 * settings go straight to the endpoint's update run, while the path is remembered here.
 */
#include "app/FirmwareChoice.h"

#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/firmware/FirmwareFile.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

namespace {

const char* const FIRMWARE_WILDCARD = "Firmware (*dfu)|*dfu";

}  // namespace

bxFirmwareChoice::bxFirmwareChoice(bxUpdateSocket& endpoint, wxWindow* parent)
    : m_Endpoint(endpoint), m_Parent(parent)
{
}

bool bxFirmwareChoice::ChooseAndStart()
{
    if (m_Endpoint.GetState() != ST_IDLE)
        return false;
    if (!m_Endpoint.HasSocket()) {
        // Without a socket nothing could be sent: say so before asking for a file.
        bxGetUserInterface().ShowMessage(_("No firmware can be loaded: the Firmware Update Socket is not working."),
                                         _("Error"), wxOK | wxICON_ERROR, nullptr);
        return false;
    }
    const wxString path = ChooseFile();
    if (m_Endpoint.GetState() != ST_IDLE)  // something else started while the dialog was open
        return false;
    if (path.empty())
        return false;
    // Remembered before loading, so the dialog proposes this file again even when it can't be
    // loaded or the user declines.
    m_Path = path;
    bxFirmwareImage image;
    // The order matters: the confirmation describes the image, which must have been loaded by
    // then.
    if (!Load(path, image) || !Confirm(image))
        return false;
    return m_Endpoint.StartUpdate(image);  // refused when something else started meanwhile
}

wxString bxFirmwareChoice::ChooseFile()
{
    bxUpdateRun& run = m_Endpoint.Updates();
    int parallel = run.GetParallelTransfers();
    wxString expectedFirmware = run.GetExpectedFirmware();
    // The dialog starts with the run's present values and may change both variables.
    const wxString path = bxGetUserInterface().ChooseFirmwareFile(
        m_Parent, _("Select new Firmware"), m_Path, FIRMWARE_WILDCARD, wxFD_OPEN | wxFD_FILE_MUST_EXIST, "filedlg",
        parallel, expectedFirmware);
    // The number of parallel transfers is kept even when the dialog is cancelled; the expected
    // firmware is taken over only together with a chosen file.
    run.SetParallelTransfers(parallel);
    if (!path.empty())
        run.SetExpectedFirmware(expectedFirmware);
    return path;
}

bool bxFirmwareChoice::Load(const wxString& path, bxFirmwareImage& image)
{
    const bxFirmwareFile::Error error = bxFirmwareFile::Load(path, image);
    if (error == bxFirmwareFile::Error::None)
        return true;
    const wxString message = bxFirmwareFile::DescribeError(error);
    if (!message.empty())  // else the toolkit has logged why
        bxGetUserInterface().ShowMessage(message, _("Error"), wxOK | wxICON_ERROR, nullptr);
    return false;
}

bool bxFirmwareChoice::Confirm(const bxFirmwareImage& image)
{
    // Before the first device is touched: which image, how many devices.
    const int count = int(m_Endpoint.Discovery().SelectedDevices().size());
    // The count selects the singular or plural form and also fills in the number.
    const wxString question =
        wxString::Format(wxPLURAL("Update %d device with %s?", "Update %d devices with %s?", count), count,
                         bxFirmwareFile::Describe(image));
    return bxGetUserInterface().ConfirmUpdate(question, m_Parent) && m_Endpoint.GetState() == ST_IDLE;
}
