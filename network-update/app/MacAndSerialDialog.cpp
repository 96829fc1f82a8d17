/*
 * Pairs a serial number with the MAC address that an address file yields for it. The constructor
 * finds the file, looks up the proposed serial and only then builds the controls, because the
 * lookup decides which name control is created. Each change of the spin control repeats the lookup
 * and refreshes the texts. The caller reads the outcome from m_Serial, m_MacAddress and m_Result,
 * which starts as wxID_OK and turns to -1 when the dialog is closed without OK.
 */
#include "app/MacAndSerialDialog.h"

#include "common/endpoint/UserInterface.h"
#include "common/support/MakerOui.h"
#include "common/support/Settings.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <memory>

const char* const bxMacAndSerialDialog::kSettingsName = bxSettings::APPLICATION;
const char* const bxMacAndSerialDialog::kFileKey = bxSettings::MAC_FILE;
// Only marked for translation here; Search translates it on use, when the language has been set
// up.
const char* const bxMacAndSerialDialog::kOutOfRange = wxTRANSLATE("Serial Out of Range!");

namespace {

wxString MacText(const uint8_t* mac)
{
    return wxString::Format(_("MAC Address: %02X:%02X:%02X:%02X:%02X:%02X"), mac[0], mac[1], mac[2], mac[3], mac[4],
                            mac[5]);
}

}  // namespace

bxMacAndSerialDialog::bxMacAndSerialDialog(wxWindow* parent, wxWindowID id, uint16_t platform, uint16_t serial,
                                           const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxSize(400, 200)), m_Serial(serial), m_Platform(platform)
{
    // The maker's prefix fills the first three bytes, so without a match the dialog opens showing
    // that prefix followed by zeros.
    for (int i = 0; i < 3; ++i)
        m_MacAddress[i] = bxMakerOui[i];
    LoadFilePath();
    Search(m_Platform, m_Serial);
    BuildControls();

    // Escape and the close box leave the dialog without an assignment; no
    // Cancel button exists, so keep the toolkit from taking OK for them.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, &bxMacAndSerialDialog::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &bxMacAndSerialDialog::OnClose, this);
    Bind(wxEVT_SPINCTRL, &bxMacAndSerialDialog::OnSerialChanged, this, ID_SERIAL);
    Bind(wxEVT_CHOICE, &bxMacAndSerialDialog::OnGenericChosen, this, ID_GENERIC);
    m_Result = wxID_OK;
}

void bxMacAndSerialDialog::LoadFilePath()
{
    std::unique_ptr<wxConfigBase> settings = bxSettings::Open();
    m_FilePath = settings->Read(kFileKey, wxString());
    // A stored path is used without asking only while its file still exists.
    if (!m_FilePath.empty() && wxFileName::FileExists(m_FilePath))
        return;
    const wxString chosen = bxGetUserInterface().ChooseFileToOpen(
        this, _("Select a macaddress.txt file"), wxEmptyString, wxEmptyString, "macaddress.txt (macaddress.txt)|*.txt",
        wxFD_OPEN | wxFD_FILE_MUST_EXIST, "filedlg");
    // Cancelling keeps the old path, possibly empty, in m_FilePath; Search then works with it and
    // names it in its failure message.
    if (chosen.empty())
        return;
    m_FilePath = chosen;
    settings->Write(kFileKey, m_FilePath);
    settings->Flush();
}

void bxMacAndSerialDialog::BuildControls()
{
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The name is still empty after a failed lookup, whereas an unmatched serial has put the
    // out-of-range text there and gets the label. Only one of m_DeviceText and m_GenericChoice is
    // created; the other stays null, and later code tests for that.
    if (!m_DeviceName.empty()) {
        m_DeviceText = new wxStaticText(panel, wxID_ANY, _("Device: ") + m_DeviceName);
        column->Add(m_DeviceText, 0, wxALL, 5);
    } else {
        wxArrayString names;
        for (const bxMacAddressEntry& entry : m_Generic)
            names.push_back(entry.name);
        m_GenericChoice = new wxChoice(panel, ID_GENERIC, wxDefaultPosition, wxDefaultSize, names);
        column->Add(m_GenericChoice, 0, wxEXPAND | wxALL, 5);
    }

    auto* serialRow = new wxBoxSizer(wxHORIZONTAL);
    serialRow->Add(new wxStaticText(panel, wxID_ANY, _("Serial:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_SerialSpin = new wxSpinCtrl(panel, ID_SERIAL, wxString::Format("%d", m_Serial), wxDefaultPosition,
                                  wxDefaultSize, wxSP_ARROW_KEYS, 1, kMaxSerial, m_Serial);
    serialRow->Add(m_SerialSpin, 0, wxALL, 5);
    column->Add(serialRow);

    m_MacText = new wxStaticText(panel, wxID_ANY, MacText(m_MacAddress));
    column->Add(m_MacText, 0, wxALL, 5);
    m_SerialText = new wxStaticText(panel, wxID_ANY, wxString::Format(_("Serial: %d"), m_Serial));
    column->Add(m_SerialText, 0, wxALL, 5);
    panel->SetSizer(column);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    // The button exists only from here on, so the constructor's Search could not set its state;
    // the next line applies m_Matched to it.
    m_OkButton = static_cast<wxButton*>(FindWindow(wxID_OK));
    EnableOk(m_Matched);
    SetSize(400, 200);
    Layout();
    Centre();
}

// Uses its arguments and leaves m_Serial alone, so a caller that changes the serial must store it
// itself, as OnSerialChanged does before calling.
bool bxMacAndSerialDialog::Search(uint16_t platform, uint16_t serial)
{
    bxMacAddressSearch found;
    if (!bxMacAddressFile(m_FilePath).Search(platform, serial, found)) {
        bxGetUserInterface().ShowMessage(_("Could not open MAC Address file: ") + m_FilePath, _("Message"),
                                         wxOK | wxICON_INFORMATION, this);
        // The MAC address shown no longer belongs to the serial.
        m_Matched = false;
        EnableOk(false);
        return false;
    }
    // The choice control lists the generic entries of the first search.
    if (!m_GenericChoice)
        m_Generic = found.generic;
    m_Matched = found.matched;
    if (found.matched) {
        m_DeviceName = found.match.name;
        m_MacBase = found.match.base;
        // The offset counts from 1: with a first serial of 100, serial 100 gives 1 and serial 105
        // gives 6.
        bxMacAddressFile::AssignMac(m_MacAddress, m_MacBase, serial - found.match.firstSerial + 1);
    } else {
        m_MacBase = 0;
        m_DeviceName = wxGetTranslation(kOutOfRange);
    }
    EnableOk(m_Matched);
    return true;
}

void bxMacAndSerialDialog::EnableOk(bool enable)
{
    // Null while the constructor runs its first Search.
    if (m_OkButton)
        m_OkButton->Enable(enable);
}

void bxMacAndSerialDialog::ShowValues()
{
    m_SerialText->SetLabel(wxString::Format(_("Serial: %d"), m_Serial));
    m_MacText->SetLabel(MacText(m_MacAddress));
}

void bxMacAndSerialDialog::OnSerialChanged(wxSpinEvent& event)
{
    m_Serial = static_cast<uint16_t>(event.GetPosition() & 0xFFFF);
    Search(m_Platform, m_Serial);
    // Null when the dialog was built with the choice control instead.
    if (m_DeviceText)
        m_DeviceText->SetLabel(_("Device: ") + m_DeviceName);
    ShowValues();
}

// A generic entry applies to any serial: no range check.
void bxMacAndSerialDialog::OnGenericChosen(wxCommandEvent& event)
{
    // The choice was filled from m_Generic in order, so the selection indexes it directly; a
    // negative value means nothing is selected.
    const int index = event.GetSelection();
    if (index < 0 || static_cast<size_t>(index) >= m_Generic.size())
        return;
    const bxMacAddressEntry& entry = m_Generic[index];
    m_DeviceName = entry.name;
    m_MacBase = entry.base;
    bxMacAddressFile::AssignMac(m_MacAddress, m_MacBase, static_cast<uint32_t>(m_Serial) - entry.firstSerial + 1);
    ShowValues();
}

void bxMacAndSerialDialog::OnClose(wxCloseEvent& event)
{
    m_Result = -1;
    // Lets wxDialog's own handler go on to end the modal loop.
    event.Skip();
}

void bxMacAndSerialDialog::OnCharHook(wxKeyEvent& event)
{
    // Close() leads to OnClose, so Escape also sets m_Result to -1. Other keys must be skipped, or
    // the controls would not receive them.
    if (event.GetKeyCode() == WXK_ESCAPE)
        Close();
    else
        event.Skip();
}
