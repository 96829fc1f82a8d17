/*
 * Keeps a dotted IPv4 text, its 32-bit number and a validity flag in step. Text from the
 * constructor, SetText, the grid, an undo copy or a changed length limit goes through StoreText,
 * which cuts it and then parses it. SetAddress works the other way and formats the text from the
 * number. XML, grid and undo carry only the text, while Compare uses only the number. A text that
 * does not parse is still kept, with number 0 and the flag false.
 */
#include "PropertyGridBaseClasses/IpAddressProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxIpAddressProperty, bxObject);

bxIpAddressProperty::bxIpAddressProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxIpAddressProperty::bxIpAddressProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                                         uint32_t flags, const wxString& value)
{
    Init(owner, name, label, flags);
    // StoreText rather than SetText, so building the property does not mark it changed.
    StoreText(value);
}

bxIpAddressProperty& bxIpAddressProperty::operator=(const bxIpAddressProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Text = other.m_Text;
        m_Address = other.m_Address;
        m_Valid = other.m_Valid;
    }
    return *this;
}

bool bxIpAddressProperty::ParseAddress(const wxString& text, uint32_t* address)
{
    *address = 0;
    if (text.empty())
        return false;
    // Taken apart from the end: fourth, third and second byte after the
    // last ".", each as far as its digits go; what remains is the first.
    uint32_t bytes[4] = {0, 0, 0, 0};
    wxString rest = text;
    for (int i = 3; i >= 1; --i) {
        const int64_t value = bxReadLeadingDigits(rest.AfterLast('.'));
        // AfterLast returns the whole text when there is no ".", so the separate test for one is
        // needed: "1.2.3" fails on the third pass, when only "1" is left.
        if (value > 255 || !rest.Contains("."))
            return false;
        bytes[i] = static_cast<uint32_t>(value);
        rest = rest.BeforeLast('.');
        if (rest.empty())
            return false;
    }
    int64_t first = 0;
    // The first part must be a number as a whole, which also rejects five parts: there "1.2" would
    // be left over. A signed reading is possible here, hence the test below 0.
    if (!bxReadWholeInteger(rest.Strip(wxString::both), &first) || first < 0 || first > 255)
        return false;
    bytes[0] = static_cast<uint32_t>(first);
    *address = bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    return true;
}

wxString bxIpAddressProperty::FormatAddress(uint32_t address)
{
    // The shift binds tighter than the mask, so each byte is moved down and then isolated:
    // 0x01020304 gives 1, 2, 3 and 4.
    return wxString::Format("%d.%d.%d.%d", address >> 24 & 0xFF, address >> 16 & 0xFF, address >> 8 & 0xFF,
                            address & 0xFF);
}

void bxIpAddressProperty::StoreText(const wxString& text)
{
    m_Text = text;
    // A negative limit means no limit. The cut comes before parsing, so the number belongs to the
    // text kept: with limit 3, "1.2.3" is kept as "1.2" and is invalid.
    if (m_MaxLength >= 0 && m_Text.length() > static_cast<size_t>(m_MaxLength))
        m_Text.Truncate(static_cast<size_t>(m_MaxLength));
    m_Valid = ParseAddress(m_Text, &m_Address);
}

void bxIpAddressProperty::SetText(const wxString& text)
{
    MarkChangedIf(text != m_Text);
    StoreText(text);
}

void bxIpAddressProperty::SetAddress(uint32_t address)
{
    MarkChangedIf(address != m_Address);
    m_Address = address;
    m_Text = FormatAddress(address);
    // Set without parsing, since each 32-bit number formats to four parts of 0 to 255.
    m_Valid = true;
}

void bxIpAddressProperty::SetMaxLength(int maxLength)
{
    m_MaxLength = maxLength;
    // Stores the held text again so that a lower limit cuts it and the number follows. Raising the
    // limit does not bring cut characters back.
    StoreText(m_Text);
}

void bxIpAddressProperty::SetValue(const wxVariant& value)
{
    // A negative integer keeps its bit pattern, so -1 becomes 0xFFFFFFFF. That also lets a number
    // from GetRawValue return unchanged.
    if (bxVariantIsText(value))
        SetText(value.GetString());
    else
        SetAddress(static_cast<uint32_t>(bxVariantInteger(value)));
}

wxPGProperty* bxIpAddressProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    return bxAppendToGrid(grid, new wxStringProperty(GetName(), GetLabel(), m_Text));
}

void bxIpAddressProperty::SaveToXml(wxXmlNode* element) { element->AddAttribute(GetXmlAttributeName(), m_Text); }

bool bxIpAddressProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    // An entry that is no address is not refused; IsValid tells the difference afterwards.
    if (item)
        StoreText(item->GetValueAsString(0));
    return false;
}

bxUndoValue* bxIpAddressProperty::CreateUndoValue() { return new bxUndoValueOf<wxString>(m_Text); }

void bxIpAddressProperty::RestoreUndoValue(bxUndoValue* value)
{
    // The copy holds only the text; the number and the flag are derived again.
    if (auto* copy = dynamic_cast<bxUndoValueOf<wxString>*>(value))
        StoreText(copy->value);
}

void bxIpAddressProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (!bxItemIsUnspecified(item) && item->GetValueAsString(0) != m_Text)
        bxMarkUnspecified(item);
}

wxString bxIpAddressProperty::GetValueAsString(int) const { return m_Text; }

int bxIpAddressProperty::Compare(bxProperty* other)
{
    // Compared unsigned, because a first byte of 128 or more makes the raw value negative and
    // would sort it below 0. Invalid texts count as 0, as does a missing property.
    const uint32_t otherAddress = other ? static_cast<uint32_t>(other->GetRawValue()) : 0;
    if (m_Address == otherAddress)
        return 0;
    return m_Address < otherAddress ? -1 : 1;
}

int32_t bxIpAddressProperty::GetRawValue() const { return static_cast<int32_t>(m_Address); }
wxVariant bxIpAddressProperty::GetVariant() const { return wxVariant(m_Text); }
