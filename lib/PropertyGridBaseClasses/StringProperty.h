// Free text, optionally limited to a number of characters and optionally
// edited over several lines. Sorts naturally (see NaturalCompare.h).
#pragma once

#include "PropertyGridBaseClasses/Property.h"

#include <wx/arrstr.h>
#include <wx/propgrid/propgriddefs.h>

class bxStringProperty : public bxProperty {
public:
    bxStringProperty();
    bxStringProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                     uint32_t flags = 0, const wxString& value = wxString());
    bxStringProperty& operator=(const bxStringProperty& other);

    const wxString& GetValue() const { return m_Value; }
    // Marks the property changed when the text differs, stores it and cuts
    // it to the maximum length.
    void SetValue(const wxString& text);
    void SetValue(const char* text) { SetValue(wxString(text)); }
    void SetValue(const wchar_t* text) { SetValue(wxString(text)); }
    void SetValue(const wxVariant& value) override;

    // The maximum length in characters (negative: unlimited); a longer text
    // is cut at once.
    void SetMaxLength(int maxLength);
    int GetMaxLength() const { return m_MaxLength; }
    void SetMultiLine(bool multiLine) { m_MultiLine = multiLine; }
    bool IsMultiLine() const { return m_MultiLine; }
    // The text as lines: a multi-line text is split where the grid stores a
    // line break (backslash and n).
    wxArrayString GetLines() const;

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bxUndoValue* CreateUndoValue() override;
    void RestoreUndoValue(bxUndoValue* value) override;
    void MergeIntoGrid(wxPGProperty* item) override;
    wxString GetValueAsString(int argFlags) const override;
    int Compare(bxProperty* other) override;
    wxVariant GetVariant() const override;
    bool WriteBinary(bxValueRecordWriter& writer) override;
    bool ReadBinary(const uint8_t* payload, size_t length) override;
    bool EqualsBinary(const uint8_t* payload, size_t length) override;

protected:
    // Marks the property changed when the text differs and stores it, cut
    // to the maximum length when asked.
    void StoreText(const wxString& text, bool cut);
    void CutToMaxLength();

private:
    wxString m_Value;
    int m_MaxLength = -1;
    bool m_MultiLine = false;

    wxDECLARE_DYNAMIC_CLASS(bxStringProperty);
};
