// A file path. With a base directory, relative paths are read against it
// and written back relative to it; with the absolute-path setting the full
// path is written.
#pragma once

#include "PropertyGridBaseClasses/StringProperty.h"

#include <wx/filename.h>

class bxFileProperty : public bxStringProperty {
public:
    bxFileProperty();
    bxFileProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label = wxPG_LABEL,
                   uint32_t flags = 0, const wxString& value = wxString());
    bxFileProperty& operator=(const bxFileProperty& other);

    // The path rule: a relative path is made absolute against the base
    // directory (when one is set); an empty text empties the value.
    void SetValue(const wxString& text);
    void SetValue(const char* text) { SetValue(wxString(text)); }
    void SetValue(const wchar_t* text) { SetValue(wxString(text)); }
    void SetValue(const wxVariant& value) override;

    // The base directory is a text of the creator's; it must outlive the property.
    void SetBaseDirectory(const wxString* directory) { m_BaseDirectory = directory; }
    void SetAbsolutePath(bool absolute) { m_AbsolutePath = absolute; }
    const wxFileName& GetFileName() const { return m_FileName; }
    // The text written to XML: relative to the base directory when one is set.
    wxString GetXmlText() const;

    wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid) override;
    void SaveToXml(wxXmlNode* element) override;
    bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) override;
    bool ReadBinary(const uint8_t* payload, size_t length) override;

private:
    wxFileName m_FileName;
    bool m_AbsolutePath = false;
    const wxString* m_BaseDirectory = nullptr;

    wxDECLARE_DYNAMIC_CLASS(bxFileProperty);
};
