#include "app/IPSettingsDialog.h"

#include "common/protocol/UpdateProtocol.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace {

const wxSize kLabelSize(100, -1);
const wxSize kFieldSize(150, -1);

// One part of a dotted address, read like wcstol in base 10: leading white
// space, an optional sign, then digits up to the first other character. The
// magnitude saturates, so an overlong number stays out of range.
long ReadPart(const wxString& part)
{
    size_t i = 0;
    while (i < part.length() && wxIsspace(part[i]))
        ++i;
    bool negative = false;
    if (i < part.length() && (part[i] == '+' || part[i] == '-')) {
        negative = part[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < part.length() && part[i] >= '0' && part[i] <= '9'; ++i)
        value = std::min(value * 10 + static_cast<long>(part[i].GetValue() - '0'), 100000L);
    return negative ? -value : value;
}

// Splits at every "."; a trailing "." leaves no empty part behind it.
std::vector<wxString> SplitAtDots(wxString rest)
{
    std::vector<wxString> parts;
    while (!rest.empty()) {
        const int dot = rest.Find('.');
        if (dot == wxNOT_FOUND) {
            parts.push_back(rest);
            break;
        }
        parts.push_back(rest.Left(dot));
        rest = rest.Mid(dot + 1);
    }
    return parts;
}

// The network part of an address as the start of a dotted address: its
// leading non-zero bytes, each followed by ".", e.g. "192.168.1.".
wxString NetworkPrefix(uint32_t network)
{
    wxString prefix;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t byte = (network >> shift) & 0xFF;
        if (byte == 0)
            break;
        prefix += wxString::Format("%u.", byte);
    }
    return prefix;
}

}  // namespace

bxIPSettingsDialog::bxIPSettingsDialog(wxWindow* parent, wxWindowID id, uint32_t address, uint32_t mask,
                                       uint32_t gateway, const wxString& title)
    : wxDialog(parent, id, title)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const wxString modes[] = {_("Dynamic"), _("Static")};
    m_Mode = new wxRadioBox(this, ID_MODE, _("IP Mode"), wxDefaultPosition, wxDefaultSize, 2, modes, 1,
                            wxRA_SPECIFY_COLS);
    sizer->Add(m_Mode, 0, wxEXPAND | wxALL, 5);

    m_Address = AddRow(sizer, ID_ADDRESS_LABEL, _("IP Address"), ID_ADDRESS, address);
    m_Mask = AddRow(sizer, ID_MASK_LABEL, _("Network Mask"), ID_MASK, mask);
    m_Gateway = AddRow(sizer, ID_MASK_LABEL, _("Gateway"), ID_MASK, gateway);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(sizer);
    CentreOnParent();

    if (address != 0)
        m_Mode->SetSelection(MODE_STATIC);
    else
        EnableStaticFields(false);
    Bind(wxEVT_RADIOBOX, &bxIPSettingsDialog::OnModeChanged, this, ID_MODE);
}

// A label and its address field in one row.
wxTextCtrl* bxIPSettingsDialog::AddRow(wxSizer* sizer, wxWindowID labelId, const wxString& label,
                                       wxWindowID fieldId, uint32_t value)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* text = new wxStaticText(this, labelId, label, wxDefaultPosition, kLabelSize);
    auto* field = new wxTextCtrl(this, fieldId, bxProtocol::FormatAddress(value), wxDefaultPosition, kFieldSize);
    row->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(field, 0, wxALL, 5);
    sizer->Add(row, 0, wxEXPAND);
    return field;
}

int bxIPSettingsDialog::GetMode() const { return m_Mode->GetSelection(); }

uint32_t bxIPSettingsDialog::GetAddress() const { return ParseAddress(m_Address->GetValue()); }

uint32_t bxIPSettingsDialog::GetMask() const { return ParseAddress(m_Mask->GetValue()); }

uint32_t bxIPSettingsDialog::GetGateway() const { return ParseAddress(m_Gateway->GetValue()); }

void bxIPSettingsDialog::OnModeChanged(wxCommandEvent& event)
{
    const bool isStatic = event.GetSelection() == MODE_STATIC;
    EnableStaticFields(isStatic);
    if (isStatic)
        PrefillStaticFields();
}

// The address and mask fields and the labels found by 6001 and 6002 (the
// first 6002 is the "Network Mask" label); the gateway row stays as it is.
void bxIPSettingsDialog::EnableStaticFields(bool enable)
{
    m_Address->Enable(enable);
    m_Mask->Enable(enable);
    if (wxWindow* label = FindWindow(ID_ADDRESS_LABEL))
        label->Enable(enable);
    if (wxWindow* label = FindWindow(ID_MASK_LABEL))
        label->Enable(enable);
}

// Switching a device without a static address to "Static" offers the host's
// own network: the address field gets its leading bytes (the user completes
// it; as it stands it reads as 0 and is refused), the mask field the host's
// mask. Fields that already hold an address are left alone.
void bxIPSettingsDialog::PrefillStaticFields()
{
    if (m_HostAddress == 0 || m_HostMask == 0)
        return;
    if (GetAddress() == 0) {
        m_Address->ChangeValue(NetworkPrefix(m_HostAddress & m_HostMask));
        m_Address->SetFocus();
        m_Address->SetInsertionPointEnd();
    }
    if (GetMask() == 0)
        m_Mask->ChangeValue(bxProtocol::FormatAddress(m_HostMask));
}

uint32_t bxIPSettingsDialog::ParseAddress(const wxString& text)
{
    const std::vector<wxString> parts = SplitAtDots(text);
    if (parts.size() != 4)
        return 0;
    uint32_t address = 0;
    for (const wxString& part : parts) {
        const long value = ReadPart(part);
        if (value < 0 || value > 255)
            return 0;
        address = (address << 8) | static_cast<uint32_t>(value);
    }
    return address;
}
