/*
 * Keeps one colour with alpha and moves it between grid items, XML text, undo copies and binary
 * records. Variants are unpacked by ColourOf, texts by ParseColour and packed integers by FromRgb.
 * The SetValue overloads share one comparison that decides whether the property is marked changed,
 * while grid entries and undo write the colour directly. The text form carries alpha; the packed
 * 0xRRGGBB form, used for records and raw values, does not.
 */
#include "PropertyGridBaseClasses/ColorProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/advprops.h>
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>

wxIMPLEMENT_DYNAMIC_CLASS(bxColorProperty, bxObject);

namespace {

// A colour component from text: its digits, and 0 for anything above 255.
unsigned char Component(const wxString& text)
{
    const int64_t value = bxReadLeadingDigits(text);
    return static_cast<unsigned char>(value > 255 ? 0 : value);
}

// Packs the channels as 0xRRGGBB and leaves alpha out: (18,52,86) gives 0x123456. The top byte
// stays zero, so the callers' cast to int32_t never gives a negative number.
uint32_t Rgb(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) << 16 | static_cast<uint32_t>(colour.Green()) << 8 | colour.Blue();
}

bool SameRgba(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha();
}

// The colour of a variant that holds one, as grid items and GetVariant
// give it; false for any other variant.
bool ColourOf(const wxVariant& value, wxColour* colour)
{
    if (value.IsNull())
        return false;
    // The type name is checked before each extraction, because wxWidgets asserts when a variant is
    // unpacked as a type it does not hold.
    if (value.GetType() == "wxColourPropertyValue") {
        wxColourPropertyValue shown;
        shown << value;
        *colour = shown.m_colour;
        return true;
    }
    if (value.GetType() == "wxColour") {
        *colour << value;
        return true;
    }
    return false;
}

}  // namespace

bxColorProperty::bxColorProperty() { Init(nullptr, wxString(), wxPG_LABEL, 0); }

bxColorProperty::bxColorProperty(bxObjectWithProperties* owner, const wxString& name, const wxString& label,
                                 uint32_t flags, const wxColour& value)
    : m_Colour(value)
{
    Init(owner, name, label, flags);
}

bxColorProperty& bxColorProperty::operator=(const bxColorProperty& other)
{
    if (this != &other) {
        AssignBase(other);
        m_Colour = other.m_Colour;
    }
    return *this;
}

wxColour bxColorProperty::FromRgb(uint32_t rgb)
{
    return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                    static_cast<unsigned char>(rgb), wxALPHA_OPAQUE);
}

wxString bxColorProperty::FormatColour(const wxColour& colour)
{
    wxString text = wxString::Format("(%d,%d,%d)", colour.Red(), colour.Green(), colour.Blue());
    // Alpha follows the bracket without a space, as in "(255,0,0)Alpha: 128". ParseColour searches
    // for this exact "Alpha: " mark, so the two must change together.
    if (colour.Alpha() != wxALPHA_OPAQUE)
        text += wxString::Format("Alpha: %d", colour.Alpha());
    return text;
}

// Reads what FormatColour writes and also a four-part form. "(10,20,30)Alpha: 128" is cut to
// "(10,20,30)" with alpha 128, then split into 10, 20 and 30; "(10,20,30,40)" takes 40 as its
// alpha. The output colour is untouched when the result is false.
bool bxColorProperty::ParseColour(const wxString& text, wxColour* colour)
{
    unsigned char alpha = wxALPHA_OPAQUE;
    wxString inner = text;
    if (text.Contains("Alpha: ")) {
        alpha = Component(text.AfterLast(' '));
        inner = text.Left(static_cast<size_t>(text.Find("Alpha: ")));
    }
    // Both calls give an empty string when their bracket is absent, so such a text yields too few
    // parts and is refused below.
    inner = inner.AfterFirst('(').BeforeLast(')');
    const wxArrayString parts = wxSplit(inner, ',', '\0');
    if (parts.size() < 3)
        return false;
    if (parts.size() > 3)
        alpha = Component(parts[3]);
    *colour = wxColour(Component(parts[0]), Component(parts[1]), Component(parts[2]), alpha);
    return true;
}

void bxColorProperty::SetValue(const wxColour& colour)
{
    // The comparison needs the old colour, so it comes before the assignment. A change of alpha
    // alone counts.
    MarkChangedIf(!SameRgba(colour, m_Colour));
    m_Colour = colour;
}

void bxColorProperty::SetValue(const wxVariant& value)
{
    if (value.IsNull())
        return;
    const wxString type = value.GetType();
    // FromRgb uses the low 24 bits of the number; higher bits have no effect.
    if (type == "long" || type == "longlong" || type == "ulonglong") {
        SetValue(FromRgb(static_cast<uint32_t>(bxVariantInteger(value))));
        return;
    }
    wxColour parsed;
    // The text route is tried when the variant holds no colour. If both fail, neither the colour
    // nor the changed flag is touched.
    if (ColourOf(value, &parsed) || ParseColour(bxVariantText(value), &parsed))
        SetValue(parsed);
}

wxPGProperty* bxColorProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* item = new wxColourProperty(GetName(), GetLabel(), m_Colour);
    item->SetAttribute(wxPG_COLOUR_HAS_ALPHA, true);
    return bxAppendToGrid(grid, item);
}

void bxColorProperty::SaveToXml(wxXmlNode* element)
{
    element->AddAttribute(GetXmlAttributeName(), FormatColour(m_Colour));
}

bool bxColorProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (!item)
        return false;
    // Writes the member directly, so a grid entry does not go through MarkChangedIf here. An item
    // without a colour, such as an unspecified one with a null value, leaves the old colour.
    ColourOf(item->GetValue(), &m_Colour);
    return false;
}

bxUndoValue* bxColorProperty::CreateUndoValue() { return new bxUndoValueOf<wxColour>(m_Colour); }

void bxColorProperty::RestoreUndoValue(bxUndoValue* value)
{
    // A null pointer or an undo value of another kind fails the cast and is ignored.
    if (auto* copy = dynamic_cast<bxUndoValueOf<wxColour>*>(value))
        m_Colour = copy->value;
}

void bxColorProperty::MergeIntoGrid(wxPGProperty* item)
{
    if (!bxItemIsUnspecified(item) && item->GetValueAsString(0) != FormatColour(m_Colour))
        bxMarkUnspecified(item);
}

wxString bxColorProperty::GetValueAsString(int) const { return FormatColour(m_Colour); }
int bxColorProperty::Compare(bxProperty*) { return 0; }
int32_t bxColorProperty::GetRawValue() const { return static_cast<int32_t>(Rgb(m_Colour)); }
// The colour itself: the grid shows it after a change from elsewhere (a
// null variant would show the item as unspecified).
wxVariant bxColorProperty::GetVariant() const
{
    wxVariant variant;
    variant << m_Colour;
    return variant;
}

bool bxColorProperty::WriteBinary(bxValueRecordWriter& writer)
{
    return writer.WriteInteger(GetIndex(), static_cast<int32_t>(Rgb(m_Colour)));
}

bool bxColorProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    // The record holds no alpha, so the colour read is opaque. Going through SetValue marks the
    // property changed when it differs.
    SetValue(FromRgb(static_cast<uint32_t>(bxValueRecordReader::ReadInteger(payload, length))));
    return true;
}

bool bxColorProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    // Alpha is left out of the comparison because the record does not store it.
    const wxColour stored = FromRgb(static_cast<uint32_t>(bxValueRecordReader::ReadInteger(payload, length)));
    return stored.Red() == m_Colour.Red() && stored.Green() == m_Colour.Green() && stored.Blue() == m_Colour.Blue();
}
