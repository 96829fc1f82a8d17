// A dotted IPv4 address: its text and the 32-bit number it stands for (first
// dotted number in the most significant byte), with a flag that says whether
// the text is a valid address. The number follows the text, except when the
// number itself is set: then the text follows the number.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/propgriddefs.h>

class bxIpAddressProperty : public bxProperty {
public:
    bxIpAddressProperty();
    bxIpAddressProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                        uint32_t flags = 0, const wxString& value = wxString());
    bxIpAddressProperty& operator=(const bxIpAddressProperty& other);

    const wxString& GetText() const { return m_Text; }
    uint32_t GetAddress() const { return m_Address; }
    bool IsValid() const { return m_Valid; }
    // Marks the property changed when the text differs, stores it (cut to
    // the maximum length) and derives the number.
    void SetText(const wxString& text);
    // Marks the property changed when the number differs, stores it and
    // writes it as the text.
    void SetAddress(uint32_t address);
    void SetMaxLength(int maxLength);
    // A text variant goes to SetText, any other to SetAddress.
    void SetValue(const wxVariant& value) override;

    // The number of a dotted text; false (and 0) when it is no valid address.
    static bool ParseAddress(const wxString& text, uint32_t* address);
    static wxString FormatAddress(uint32_t address);

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    int Compare(bxProperty* other) override;
    int32_t GetRawValue() const override;
    using bxProperty::GetRawValue;
    wxVariant GetVariant() const override;

private:
    void StoreText(const wxString& text);

    wxString m_Text;
    uint32_t m_Address = 0;
    bool m_Valid = false;
    int m_MaxLength = 15;

    wxDECLARE_DYNAMIC_CLASS(bxIpAddressProperty);
};
