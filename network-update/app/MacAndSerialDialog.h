// The modal dialog in which the user picks the serial number for a device
// and sees the MAC address that macaddress.txt gives it. The caller sends
// both when GetResult() is still wxID_OK after the modal loop.
#pragma once

#include "common/support/MacAddressFile.h"

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class wxButton;
class wxChoice;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

class bxMacAndSerialDialog : public wxDialog {
public:
    enum { ID_SERIAL = 6000, ID_GENERIC = 6001 };
    // A serial has 16 bits; the spin control offers no more.
    static const int kMaxSerial = 65535;

    static const char* const kSettingsName;  // "Torvane_Firmware_Update_Settings"
    static const char* const kFileKey;       // "MAC_File"
    static const char* const kOutOfRange;    // "Serial Out of Range!"

    // Proposes `serial` for a device of this platform. Asks for
    // macaddress.txt when no stored path names a file.
    bxMacAndSerialDialog(wxWindow* parent, wxWindowID id, uint16_t platform, uint16_t serial, const wxString& title);

    // wxID_OK, or -1 once the dialog was closed through its frame or Escape.
    int GetResult() const { return m_Result; }
    const uint8_t* GetMacAddress() const { return m_MacAddress; }
    uint16_t GetSerial() const { return m_Serial; }

    const wxString& GetDeviceName() const { return m_DeviceName; }
    uint32_t GetMacBase() const { return m_MacBase; }
    const wxString& GetFilePath() const { return m_FilePath; }

    // Looks the serial up in the file and takes over what it finds; false
    // when the file cannot be opened (then reported, and OK disabled).
    bool Search(uint16_t platform, uint16_t serial);

private:
    void LoadFilePath();
    void BuildControls();
    void ShowValues();
    void EnableOk(bool enable);
    void OnSerialChanged(wxSpinEvent& event);
    void OnGenericChosen(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    uint8_t m_MacAddress[6] = {};
    uint16_t m_Serial = 0;
    wxString m_DeviceName;
    uint32_t m_MacBase = 0;
    bool m_Matched = false;
    wxSpinCtrl* m_SerialSpin = nullptr;
    wxStaticText* m_MacText = nullptr;
    wxStaticText* m_SerialText = nullptr;
    wxStaticText* m_DeviceText = nullptr;
    wxChoice* m_GenericChoice = nullptr;
    wxButton* m_OkButton = nullptr;
    wxString m_FilePath;
    uint16_t m_Platform = 0;
    std::vector<bxMacAddressEntry> m_Generic;
    int m_Result = 0;
};
