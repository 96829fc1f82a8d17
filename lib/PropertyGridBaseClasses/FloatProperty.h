// A single-precision floating-point number; the grid shows it with a
// precision, lists with two decimals, XML and records with six. What a float
// cannot hold (a number beyond its range, infinity, not-a-number) is refused
// on every way in: the value stays and the call says so.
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
    // Stores the number; marks the property changed when it differs. False
    // (value kept) for infinity or not-a-number.
    bool SetValue(float value);
    // The variant's floating value, as SetValue with a variant does; false
    // (value kept) for what a float cannot hold, including the texts "inf"
    // and "nan" in their spellings. Another text that is no number gives 0.
    bool SetValueChecked(const wxVariant& value);
    void SetValue(const wxVariant& value) override { SetValueChecked(value); }
    void SetPrecision(int precision) { m_Precision = precision; }
    int GetPrecision() const { return m_Precision; }

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    // False when the attribute is missing or empty, or its value was refused.
    bool ReadXmlAttribute(wxXmlNode* element) override;
    // Stores the entry rounded to single precision; true when that changed
    // it, or when the entry was refused: the item then shows the value kept.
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
    // A record whose text is no number, or none a float can hold, leaves the
    // value alone (false).
    bool ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

private:
    float m_Value = 0.0f;
    int m_Precision = 6;

    wxDECLARE_DYNAMIC_CLASS(bxFloatProperty);
};
