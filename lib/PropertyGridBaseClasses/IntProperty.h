// A signed 32-bit integer with a range (stepping past one end continues at
// the other) and, with bxPROP_UNIQUE, a value unique within a pool.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/propgriddefs.h>

#include <limits>

class bxPool;

class bxIntProperty : public bxProperty {
public:
    bxIntProperty();
    bxIntProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                  uint32_t flags = 0, int32_t value = 0);
    bxIntProperty& operator=(const bxIntProperty& other);

    int32_t GetValue() const { return m_Value; }
    // Stores the value by the range and uniqueness rules, marks the property
    // changed when the stored value differs, and returns it.
    int32_t SetValue(int32_t value);
    // The variant's integer value (0 for a text that is no number), then as above.
    void SetValue(const wxVariant& value) override;
    void SetRange(int32_t minimum, int32_t maximum);
    int32_t GetMinimum() const { return m_Minimum; }
    int32_t GetMaximum() const { return m_Maximum; }
    // The pool within which bxPROP_UNIQUE keeps the value unique (not owned).
    void SetPool(bxPool* pool) { m_Pool = pool; }
    int32_t UniqueCheck(int32_t value, bool upward);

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
    int32_t Corrected(int32_t value);

    int32_t m_Value = 0;
    int32_t m_Minimum = std::numeric_limits<int32_t>::min();
    int32_t m_Maximum = std::numeric_limits<int32_t>::max();
    bxPool* m_Pool = nullptr;

    wxDECLARE_DYNAMIC_CLASS(bxIntProperty);
};
