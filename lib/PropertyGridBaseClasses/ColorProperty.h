// A colour with alpha. Its text is "(r,g,b)", followed by "Alpha: a" when the
// colour is not fully opaque.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/colour.h>
#include <wx/propgrid/propgriddefs.h>

class bxColorProperty : public bxProperty {
public:
    bxColorProperty();
    bxColorProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                    uint32_t flags = 0, const wxColour& value = *wxWHITE);
    bxColorProperty& operator=(const bxColorProperty& other);

    const wxColour& GetValue() const { return m_Colour; }
    // Stores the colour; marks the property changed when it differs.
    void SetValue(const wxColour& colour);
    // An integer variant is 0xRRGGBB (opaque), a colour variant (as
    // GetVariant gives) the colour; a text is read as a colour text, and one
    // with fewer than three numbers leaves the colour alone.
    void SetValue(const wxVariant& value) override;

    static wxString FormatColour(const wxColour& colour);
    // False when the text holds fewer than three numbers.
    static bool ParseColour(const wxString& text, wxColour* colour);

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
    bool WriteBinary(bxValueRecordWriter& writer) override;
    bool ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

private:
    static wxColour FromRgb(uint32_t rgb);

    wxColour m_Colour = *wxWHITE;

    wxDECLARE_DYNAMIC_CLASS(bxColorProperty);
};
