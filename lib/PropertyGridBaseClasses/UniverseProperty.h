// A universe of a lighting network: a protocol type and a universe number,
// also held as one combined number (Shownet 256 + number, Art-Net 512 +
// number, sACN 768 + number, Disabled 0). The grid shows the universe text
// with two child rows, "Universe Type" and "Universe ID".
#pragma once

#include "PropertyGridBaseClasses/MultiProperty.h"

class bxUniverseProperty : public bxMultiProperty {
public:
    enum Type { Disabled = 0, ArtNet = 1, Sacn = 2, Shownet = 3 };
    // Bits of the allowed-types mask; Disabled is always allowed.
    enum Mask { AllowArtNet = 0x02, AllowSacn = 0x04, AllowShownet = 0x08 };

    bxUniverseProperty();
    bxUniverseProperty(bxObjectWithProperties* owner, const wxString& name, uint32_t flags = 0);
    void Init(bxObjectWithProperties* owner, const wxString& name, uint32_t flags = 0);
    using bxProperty::Init;

    int GetType() const { return m_Type; }
    int GetNumber() const { return m_Number; }
    int GetAllowedTypes() const { return m_Mask; }
    void SetAllowedTypes(int mask) { m_Mask = mask; }
    void SetType(int type) { m_Type = type; }
    void SetNumber(int number) { m_Number = number; }

    // The combined number of a type and a number.
    static int GetCombined(int type, int number);
    int GetCombined() const { return m_Combined; }
    // Stores the combined number and, where it names one, type and number.
    void SetCombined(int combined);
    // Reads a universe number as typed (Art-Net counts from 1, or "x" and a
    // hexadecimal number); a text that is no number leaves it alone.
    void SetNumberText(const wxString& text);
    // "6 (0x5)" for Art-Net number 5, the plain number for the other types.
    wxString GetNumberText() const;
    // The name of a type as written to XML and shown in the grid.
    static wxString GetTypeName(int type);

    // The combined number from the variant's integer value (index ignored).
    bool SetValue(const wxVariant& value, int index) override;
    using bxMultiProperty::SetValue;
    int GetSubIndex(int changeNumber) const override;
    using bxMultiProperty::GetSubIndex;
    void CopyValueFrom(bxProperty* other) override;

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool ReadXmlAttribute(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    // Orders by type, then by number.
    int Compare(bxProperty* other) override;
    int32_t GetRawValue() const override;
    using bxProperty::GetRawValue;
    wxVariant GetVariant() const override;

private:
    void UpdateCombined() { m_Combined = GetCombined(m_Type, m_Number); }
    // The parent row was edited: "a6", "s7", "n3", "-", or a plain Art-Net number.
    void TakeParentText(const wxString& text);
    void ShowInParentRow(wxPGProperty* parent) const;

    int m_Type = Disabled;
    int m_Number = 0;
    int m_Combined = 0;
    int m_Mask = 255;

    wxDECLARE_DYNAMIC_CLASS(bxUniverseProperty);
};
