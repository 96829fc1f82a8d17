// An unsigned 32-bit integer with a range (stepping past one end continues
// at the other), an optional unique value within a pool, and a display base
// for the grid. XML holds the 32 bits printed as signed ("-1" for
// 4294967295), which reads back to the same bits.
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/propgrid/propgriddefs.h>

#include <limits>

class bxPool;

class bxUIntProperty : public bxProperty {
public:
    bxUIntProperty();
    bxUIntProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                   uint32_t flags = 0, uint32_t value = 0);
    bxUIntProperty& operator=(const bxUIntProperty& other);

    uint32_t GetValue() const { return m_Value; }
    // Stores the value by the range and uniqueness rules, marks the property
    // changed when the stored value differs, and returns it.
    uint32_t SetValue(uint32_t value);
    void SetValue(const wxVariant& value) override;
    void SetRange(uint32_t minimum, uint32_t maximum);
    uint32_t GetMinimum() const { return m_Minimum; }
    uint32_t GetMaximum() const { return m_Maximum; }
    void SetPool(bxPool* pool) { m_Pool = pool; }
    uint32_t UniqueCheck(uint32_t value, bool upward);
    // The base the grid shows the number in (10 gets a spin control).
    void SetBase(int base) { m_Base = base; }
    int GetBase() const { return m_Base; }

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    // With bxPROP_CONTINUE_NUMBERING (and without bxPROP_UNIQUE) an object
    // after the first of a multi-object change gets the previous object's
    // value plus the step.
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
    uint32_t Corrected(uint32_t value);

    uint32_t m_Value = 0;
    uint32_t m_Minimum = 0;
    uint32_t m_Maximum = std::numeric_limits<uint32_t>::max();
    bxPool* m_Pool = nullptr;
    int m_Base = 10;

    wxDECLARE_DYNAMIC_CLASS(bxUIntProperty);
};
