// One value out of a list of labelled choices. The owner may fill the
// choices (UpdateChoices) before they are used. A value that no choice has
// shows as "?".
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/property.h>

class bxEnumProperty : public bxProperty {
public:
    bxEnumProperty();
    bxEnumProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags,
                   const wxPGChoices& choices, int value = 0);
    void Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags,
              const wxPGChoices& choices, int value = 0);
    bxEnumProperty& operator=(const bxEnumProperty& other);

    int GetValue() const { return m_Value; }
    int GetChoiceIndex() const { return m_ChoiceIndex; }
    const wxString& GetText() const { return m_Text; }
    wxPGChoices& GetChoices() { return m_Choices; }
    // Stores the value; the text becomes its choice's label ("?" when no
    // choice has it). The index stays.
    void SetValue(int value);
    // Selects the choice with the variant's number (the first choice when
    // none has it). Nothing happens without an owner or for a null variant.
    void SetValue(const wxVariant& value) override;

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    // The label of the selected choice.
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
    struct State {
        int value;
        int index;
        wxString text;
    };
    void UpdateChoices();
    int FindChoice(int value) const;

    int m_Value = 0;
    int m_ChoiceIndex = 0;
    wxString m_Text;
    wxPGChoices m_Choices;

    wxDECLARE_DYNAMIC_CLASS(bxEnumProperty);
};
