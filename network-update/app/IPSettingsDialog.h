// The modal dialog in which the user chooses how the selected devices get
// their IPv4 configuration: dynamically, or a static address, mask and
// gateway. It only collects the values; the caller sends them.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class wxCommandEvent;
class wxRadioBox;
class wxSizer;
class wxTextCtrl;

class bxIPSettingsDialog : public wxDialog {
public:
    enum {
        ID_MODE = 6000,
        ID_ADDRESS_LABEL = 6001,
        ID_MASK_LABEL = 6002,  // the gateway label shares it
        ID_ADDRESS = 6003,
        ID_MASK = 6004,  // the gateway field shares it
    };
    enum { MODE_DYNAMIC = 0, MODE_STATIC = 1 };

    // Addresses in host order, as the device reported them; a static address
    // of 0 opens the dialog in "Dynamic".
    bxIPSettingsDialog(wxWindow* parent, wxWindowID id, uint32_t address, uint32_t mask, uint32_t gateway,
                       const wxString& title);

    // The computer's own address and mask (host order), which "Static"
    // offers for a device without a static address; none when not given.
    void OfferHostNetwork(uint32_t address, uint32_t mask)
    {
        m_HostAddress = address;
        m_HostMask = mask;
    }

    // MODE_DYNAMIC or MODE_STATIC.
    int GetMode() const;
    // The fields read as dotted addresses (host order); 0 when not one.
    uint32_t GetAddress() const;
    uint32_t GetMask() const;
    uint32_t GetGateway() const;

    wxRadioBox* GetModeBox() const { return m_Mode; }
    wxTextCtrl* GetAddressField() const { return m_Address; }
    wxTextCtrl* GetMaskField() const { return m_Mask; }
    wxTextCtrl* GetGatewayField() const { return m_Gateway; }

    // Reads "a.b.c.d": exactly four parts, each a decimal number from 0 to
    // 255 after optional leading white space and sign, anything after its
    // digits ignored, no digits reading as 0. Anything else gives 0.
    static uint32_t ParseAddress(const wxString& text);

private:
    wxTextCtrl* AddRow(wxSizer* sizer, wxWindowID labelId, const wxString& label, wxWindowID fieldId,
                       uint32_t value);
    void OnModeChanged(wxCommandEvent& event);
    void EnableStaticFields(bool enable);
    void PrefillStaticFields();

    wxRadioBox* m_Mode = nullptr;
    wxTextCtrl* m_Address = nullptr;
    wxTextCtrl* m_Mask = nullptr;
    wxTextCtrl* m_Gateway = nullptr;
    uint32_t m_HostAddress = 0;
    uint32_t m_HostMask = 0;
};
