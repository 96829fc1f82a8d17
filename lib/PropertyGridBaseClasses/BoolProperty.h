// A yes/no value: a check box in the grid, "True"/"False" in XML.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/propgriddefs.h>

class bxBoolProperty : public bxProperty {
public:
    bxBoolProperty();
    bxBoolProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                   uint32_t flags = 0, bool value = false);
    bxBoolProperty& operator=(const bxBoolProperty& other);

    bool GetValue() const { return m_Value; }
    // Stores the value; marks the property changed when it differs.
    void SetValue(bool value);
    // True for exactly "yes" or "True", or for a non-zero number.
    void SetValue(const wxVariant& value) override;
    void SetValue(const wxString& text) { SetValue(wxVariant(text)); }
    void SetValue(const char* text) { SetValue(wxVariant(wxString(text))); }

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    wxString GetValueString() const override;
    int Compare(bxProperty* other) override;
    int32_t GetRawValue() const override;
    using bxProperty::GetRawValue;
    wxVariant GetVariant() const override;
    bool IsNumeric() const override;
    double GetDouble() const override;
    bool WriteBinary(bxValueRecordWriter& writer) override;
    bool ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

private:
    bool m_Value = false;

    wxDECLARE_DYNAMIC_CLASS(bxBoolProperty);
};
