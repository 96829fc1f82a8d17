/*
 * Holds a file path that is resolved against a base directory when set and made relative to it
 * again when saved to XML. Text, variants, grid entries and binary records pass through the same
 * SetValue, so they follow the same rule.
 */
#include "PropertyGridBaseClasses/FileProperty.h"

#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxFileProperty, bxStringProperty);

bxFileProperty::bxFileProperty() = default;

bxFileProperty::bxFileProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                               uint32_t flags, const wxString& value)
    : bxStringProperty(owner, name, label, flags, value)
{
}

bxFileProperty& bxFileProperty::operator=(const bxFileProperty& other)
{
    bxStringProperty::operator=(other);
    return *this;
}

void bxFileProperty::SetValue(const wxString& text)
{
    wxString path = text;
    // Without a base directory the path is stored as given. With "/proj/x" as base, "../a.txt"
    // becomes "/proj/a.txt"; an absolute path is not normalized.
    if (!path.empty() && m_BaseDirectory && !m_BaseDirectory->empty()) {
        wxFileName name(path);
        if (!name.IsAbsolute()) {
            name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, *m_BaseDirectory);
            path = name.GetFullPath();
        }
    }
    // Paths are not cut to a maximum length: a cut path names another file.
    StoreText(path, false);
}

void bxFileProperty::SetValue(const wxVariant& value) { SetValue(bxVariantText(value)); }

wxString bxFileProperty::GetXmlText() const
{
    const wxString& value = GetValue();
    if (value.empty())
        return wxString();
    // This flag takes precedence over the base directory.
    if (m_AbsolutePath)
        return wxFileName(value).GetFullPath();
    if (m_BaseDirectory && !m_BaseDirectory->empty()) {
        wxFileName name(value);
        // Reverses SetValue: "/proj/data/a.txt" with base "/proj" is saved as "data/a.txt". A file
        // on another volume cannot be made relative and keeps its absolute path.
        name.MakeRelativeTo(*m_BaseDirectory);
        return name.GetFullPath();
    }
    return value;
}

wxPGProperty* bxFileProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    return bxAppendToGrid(grid, new wxFileProperty(GetName(), GetLabel(), GetValue()));
}

void bxFileProperty::SaveToXml(wxXmlNode* element) { element->AddAttribute(GetXmlAttributeName(), GetXmlText()); }

bool bxFileProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    // A null item or one of another type fails the cast and changes nothing.
    if (auto* fileItem = dynamic_cast<wxFileProperty*>(item)) {
        m_FileName = fileItem->GetFileName();
        const bool changed = IsChanged();
        SetValue(m_FileName.GetFullPath());
        SetChanged(changed);  // a grid entry leaves the changed flag alone
    }
    return false;
}

bool bxFileProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    SetValue(bxValueRecordReader::ReadText(payload, length));
    return true;
}
