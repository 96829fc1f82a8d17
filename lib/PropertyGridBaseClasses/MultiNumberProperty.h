// What the multi-value types with one number per child share: the grid rows
// (a summary parent and one row per child), the XML child element with one
// attribute per child, the nested value record and the start/step entries.
// The concrete types say how a number is held and written.
#pragma once

#include "PropertyGridBaseClasses/MultiProperty.h"

class bxMultiNumberProperty : public bxMultiProperty {
public:
    // The parent row's text: each child name with its value.
    wxString GetSummaryText() const;
    const wxString& GetElementName() const { return m_ElementName; }
    void SetElementName(const wxString& name) { m_ElementName = name; }

    // One child from a variant's number; a text that holds no number, or a
    // number the child's type cannot hold, leaves the child alone (false).
    // Marks the property changed when the value differs.
    bool SetValue(const wxVariant& value, int index) override;
    using bxMultiProperty::SetValue;

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    // False when the child element is missing, or an attribute present in it
    // is empty or holds a value that was refused.
    bool ReadXmlAttribute(wxXmlNode* element) override;
    // An entry that is refused leaves its child alone, and the rows show
    // again what the children hold.
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    wxVariant GetVariant() const override;
    int Compare(bxProperty* other) override;
    // Takes the values of another property of the same type and children.
    void CopyValueFrom(bxProperty* other) override;
    bool WriteBinary(bxValueRecordWriter& writer) override;
    // False when a child's record was refused (that child keeps its value).
    bool ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

protected:
    // Name, label, children and element name; every value 0.
    void InitChildren(bxObjectWithProperties* owner, const wxString& name, const wxArrayString& childNames,
                      uint32_t flags);

    // --- What the concrete types supply ---
    virtual void ResetValues(size_t count) = 0;
    virtual double GetNumber(int child) const = 0;
    // Stores the number in the child's type; false when it cannot hold it.
    virtual bool StoreNumber(int child, double number, bool markChanged) = 0;
    // The child's text in its grid row and the parent's summary.
    virtual wxString GetRowText(int child) const = 0;
    // The child's text in the value text and in XML.
    virtual wxString GetFullText(int child) const = 0;
    virtual bool WriteChildRecord(bxValueRecordWriter& writer, int child) = 0;
    // The number a child record holds; false when it holds none.
    virtual bool ReadChildRecord(const uint8_t* payload, size_t length, double* number) const = 0;

private:
    wxString GetXmlElementNameOfChildren() const;

    wxString m_ElementName;
};
