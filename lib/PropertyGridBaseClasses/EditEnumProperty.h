// A listed choice or a free number within a range. On a listed choice
// m_Index is its index and value and text come from it; on a free number
// m_Index is -1, the text is as entered and the value is the number. A
// number that equals a choice's value always selects that choice.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/property.h>

#include <limits>

class bxEditEnumProperty : public bxProperty {
public:
    bxEditEnumProperty();
    // index: the choice selected at first (it must be a valid index).
    bxEditEnumProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags,
                       const wxPGChoices& choices, int index = 0);
    void Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags,
              const wxPGChoices& choices, int index = 0);
    bxEditEnumProperty& operator=(const bxEditEnumProperty& other);

    int GetValue() const { return m_Value; }
    int GetChoiceIndex() const { return m_Index; }
    const wxString& GetText() const { return m_Text; }
    wxPGChoices& GetChoices() { return m_Choices; }

    // A listed value (or label) selects its choice; another number within
    // the range becomes a free value; a number outside the range is refused
    // with a message; a text that is no number changes nothing.
    void SetValue(const wxVariant& value) override;
    // A number within the range (refused with a message otherwise: false).
    bool SetNumber(int number);
    // A choice's label selects that choice. Otherwise, with numeric text:
    // the number the text starts with; without: the text itself as a free
    // text. False when a number was refused.
    bool SetText(const wxString& text);
    // The index of the first choice with the value, or -1.
    int FindChoice(int value) const;
    void SetRange(int minimum, int maximum);
    void SetNumericText(bool numeric) { m_NumericText = numeric; }
    // Whether the value record holds the number (else the text).
    void SetNumericRecord(bool numeric) { m_NumericRecord = numeric; }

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
    void SelectChoice(int index);
    bool HasChoice(int index) const;
    void HoldFreeZero();
    int FindLabel(const wxString& label) const;
    void MarkChangedSince(const State& before);

    int m_Value = 0;
    int m_Index = 0;
    wxString m_Text;
    wxPGChoices m_Choices;
    int m_Minimum = std::numeric_limits<int>::min();
    int m_Maximum = std::numeric_limits<int>::max();
    bool m_NumericText = true;
    bool m_NumericRecord = false;

    wxDECLARE_DYNAMIC_CLASS(bxEditEnumProperty);
};
