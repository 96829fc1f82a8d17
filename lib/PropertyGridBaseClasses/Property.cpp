/*
 * Holds the part that typed properties share: identity, label, XML names, display colours and
 * neutral answers for the optional virtual calls. A typed constructor runs Init, and typed classes
 * then override what their value supports. Loading goes from LoadFromXml, which picks the element,
 * to ReadXmlAttribute, which hands the text to the typed SetValue. Label changes and destruction
 * are reported through the owner, so its label lookup and its undo controller stay in step with
 * the property.
 */
#include "PropertyGridBaseClasses/Property.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/UndoController.h"

#include <wx/intl.h>
#include <wx/listimpl.cpp>
#include <wx/propgrid/property.h>
#include <wx/xml/xml.h>

WX_DEFINE_LIST(bxPropertyList);

bxProperty::bxProperty(bxObjectWithProperties* owner) : m_Owner(owner) {}

// The owner is read here, so it must still be alive, or be null, when a property is deleted.
bxProperty::~bxProperty()
{
    // No later undo may touch this property.
    if (m_Owner && m_Owner->GetUndoController())
        m_Owner->GetUndoController()->ForgetProperty(this);
}

// Stores the label directly, without telling the owner as SetLabel does. The XML attribute name is
// derived from the name, so it comes last.
void bxProperty::Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags)
{
    m_Name = name;
    m_Owner = owner;
    m_Label = label == wxPG_LABEL ? name : label;
    m_Flags = flags;
    UpdateXmlAttributeName();
}

void bxProperty::AssignBase(const bxProperty& other)
{
    m_Name = other.m_Name;
    m_UntranslatedName = other.m_UntranslatedName;
    // Goes through SetLabel because this property may already be registered with its owner. The
    // owner itself is not copied: the property stays with its own object.
    SetLabel(other.m_Label);
    m_Flags = other.m_Flags;
    UpdateXmlAttributeName();
}

void bxProperty::SetLabel(const wxString& label)
{
    m_Label = label;
    if (m_Owner)
        m_Owner->OnPropertyRelabelled(this);
}

wxString bxProperty::MakeXmlName(const wxString& displayName)
{
    wxString name;
    name.reserve(displayName.length());
    // "Size (mm) & Unit" becomes "Size_mm__Unit": the brackets and the "&" vanish, while the
    // blanks on both sides of the "&" each leave a "_".
    for (wxUniChar c : displayName) {
        if (c == ' ')
            name += '_';
        else if (c != '&' && c != '\'' && c != '"' && c != '<' && c != '>' && c != '(' && c != ')')
            name += c;
    }
    return name;
}

wxPGProperty* bxProperty::AddPropertyToPropertyGrid(wxPropertyGrid*) { return nullptr; }

bool bxProperty::LoadFromXml(wxXmlNode* element)
{
    if (!element)
        return false;
    wxXmlNode* source = element;
    // Without an element name the attribute sits on the given element itself. With one, the first
    // direct child of that name is used, and a missing child returns false before SetValue, so the
    // old value stays.
    if (!m_XmlElementName.empty()) {
        source = nullptr;
        for (wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
            if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == m_XmlElementName) {
                source = child;
                break;
            }
        }
        if (!source)
            return false;
    }
    return ReadXmlAttribute(source);
}

bool bxProperty::ReadXmlAttribute(wxXmlNode* element)
{
    if (!element)
        return false;
    const wxString text = element->GetAttribute(m_XmlAttributeName, wxString());
    // An absent attribute and an empty one both arrive here as empty text and are still passed to
    // SetValue; false therefore does not mean that the value was left alone.
    SetValue(wxVariant(text));
    return !text.empty();
}

bxUndoValue* bxProperty::CreateUndoValue() { return nullptr; }
void bxProperty::RestoreUndoValue(bxUndoValue*) {}
void bxProperty::DeleteUndoValue(bxUndoValue* value) { delete value; }

wxString bxProperty::GetValueString() const { return GetValueAsString(0); }

bool bxProperty::IsCategory() const { return false; }

wxString bxProperty::GetChangeConfirmation(wxPGProperty* item)
{
    if (!m_ConfirmationText.empty())
        return m_ConfirmationText;
    // Must run before the new value is stored, since GetValueString supplies the old one: Width
    // going from 5 to 8 asks "... change the Width from '5' to '8'?".
    const wxString newValue = item ? item->GetValueAsString(0) : wxString();
    return _("Are you sure you want to change the ") + m_Name + _(" from '") + GetValueString() + _("' to '") +
           newValue + _("'?");
}

void bxProperty::UpdateXmlAttributeName(const wxString&) { m_XmlAttributeName = MakeXmlName(m_Name); }

bool bxProperty::AllowChange(wxPropertyGrid*, wxPGProperty*, const wxVariant&) { return true; }

int bxProperty::GetSubIndex() const { return m_SubIndex; }
int bxProperty::GetSubIndex(int) const { return m_SubIndex; }

int32_t bxProperty::GetRawValue() const { return 0; }
int32_t bxProperty::GetRawValue(int) const { return GetRawValue(); }

void bxProperty::SetExpanded(bool expanded, const wxString&) { m_Expanded = expanded; }

bool bxProperty::IsNumeric() const { return false; }
double bxProperty::GetDouble() const { return 0.0; }
bool bxProperty::HasSeveralChangeNumbers() const { return false; }
bool bxProperty::HasChangeNumber(int number) const { return number == m_ChangeNumber; }
int bxProperty::GetChildForChangeNumber(int) const { return 0; }
void bxProperty::OnRightClick(wxPropertyGrid*, const wxString&) {}
// The binary defaults report success or equality, so a type without a binary form never counts as
// a failure or a difference.
bool bxProperty::WriteBinary(bxValueRecordWriter&) { return true; }
bool bxProperty::ReadBinary(const uint8_t*, size_t) { return true; }
bool bxProperty::EqualsBinary(const uint8_t*, size_t) { return true; }
bool bxProperty::HasIndex(int index) const { return index == m_Index; }
bool bxProperty::HasChild(const wxString&) const { return false; }
void bxProperty::CopyValueFrom(bxProperty*) {}

void bxProperty::SetBackgroundColour(const wxColour& colour)
{
    m_BackgroundColour = colour;
    m_HasBackgroundColour = true;
}

void bxProperty::SetTextColour(const wxColour& colour)
{
    m_TextColour = colour;
    m_HasTextColour = true;
}
