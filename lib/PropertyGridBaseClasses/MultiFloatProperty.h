// Several single-precision numbers edited together, one per child name;
// rows show two decimals, the value text, XML and records six.
#pragma once

#include "PropertyGridBaseClasses/MultiNumberProperty.h"

#include <vector>

class bxMultiFloatProperty : public bxMultiNumberProperty {
public:
    bxMultiFloatProperty();
    bxMultiFloatProperty(bxObjectWithProperties* owner, const wxString& name, const wxArrayString& childNames,
                         uint32_t flags = 0);
    // Re-initialises: new name and children, every value 0.
    void Init(bxObjectWithProperties* owner, const wxString& name, const wxArrayString& childNames,
              uint32_t flags = 0);
    using bxProperty::Init;

    float GetValue(int index) const;
    // Marks the property changed when the value differs; false (value kept)
    // for infinity or not-a-number.
    bool SetValue(float value, int index);
    using bxMultiNumberProperty::SetValue;

    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;

protected:
    void ResetValues(size_t count) override;
    double GetNumber(int child) const override;
    // Refuses what a float cannot hold (infinite, not a number).
    bool StoreNumber(int child, double number, bool markChanged) override;
    wxString GetRowText(int child) const override;
    wxString GetFullText(int child) const override;
    bool WriteChildRecord(bxValueRecordWriter& writer, int child) override;
    bool ReadChildRecord(const uint8_t* payload, size_t length, double* number) const override;

private:
    std::vector<float> m_Values;

    wxDECLARE_DYNAMIC_CLASS(bxMultiFloatProperty);
};
