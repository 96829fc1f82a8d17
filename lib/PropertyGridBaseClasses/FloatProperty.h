// A single-precision floating-point number; the grid shows it with a
// precision, lists with two decimals, XML and records with six.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/propgriddefs.h>

class bxFloatProperty : public bxProperty {
public:
    bxFloatProperty();
    bxFloatProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                    uint32_t flags = 0, float value = 0.0f);
    bxFloatProperty& operator=(const bxFloatProperty& other);

    float GetValue() const { return m_Value; }
    // Stores the number; marks the property changed when it differs.
    void SetValue(float value);
    // The variant's floating value (0 for a text that is no number).
    void SetValue(const wxVariant& value) override;
    void SetPrecision(int precision) { m_Precision = precision; }
    int GetPrecision() const { return m_Precision; }

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    // Stores the entry rounded to single precision; true when that changed it.
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    int Compare(bxProperty* other) override;
    int32_t GetRawValue() const override;
    using bxProperty::GetRawValue;
    wxVariant GetVariant() const override;
    bool IsNumeric() const override;
    double GetDouble() const override;
    bool WriteBinary(bxValueRecordWriter& writer) override;
    // A record whose text is no number leaves the value alone.
    void ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

private:
    float m_Value = 0.0f;
    int m_Precision = 6;

    wxDECLARE_DYNAMIC_CLASS(bxFloatProperty);
};
