/*
 * Turns a universe between its forms: type and number, one combined integer, display text, grid
 * rows and an XML element. Edits in the grid and values from XML set type and number first and
 * then derive the combined number through UpdateCombined. SetCombined goes the other way and
 * splits an integer into type and number. Art-Net numbers are held counting from 0 but are typed
 * and shown in the ID row counting from 1, so text goes through SetNumberText and GetNumberText,
 * which do that shift.
 */
#include "PropertyGridBaseClasses/UniverseProperty.h"

#include "Object/NumberText.h"
#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

#include <limits>

wxIMPLEMENT_DYNAMIC_CLASS(bxUniverseProperty, bxObject);

namespace {

// These two strings are the child names, the row names and the row labels at once.
// SetValueFromGrid compares the edited row's name with them, so the places must stay the same.
const char* const kTypeChild = "Universe Type";
const char* const kIdChild = "Universe ID";

bool FitsInt(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The whole text as a hexadecimal number that fits an int.
bool ReadHex(const wxString& text, int* value)
{
    // Eight digits are 32 bits, so the sum below cannot overflow even where unsigned long has 32
    // bits. The later check then refuses what is above the int maximum, such as 80000000.
    if (text.empty() || text.length() > 8)
        return false;
    unsigned long number = 0;
    for (wxUniChar c : text) {
        const int digit = wxIsxdigit(c) ? (wxIsdigit(c) ? c - '0' : (wxTolower(c) - 'a' + 10)) : -1;
        if (digit < 0)
            return false;
        number = number * 16 + static_cast<unsigned long>(digit);
    }
    if (number > static_cast<unsigned long>(std::numeric_limits<int>::max()))
        return false;
    *value = static_cast<int>(number);
    return true;
}

bool ReadDecimal(const wxString& text, int* value)
{
    // The text is read as 64 bits first, so that a number too large for an int is refused instead
    // of being cut down.
    int64_t number = 0;
    if (!bxReadWholeInteger(text, &number) || !FitsInt(number))
        return false;
    *value = static_cast<int>(number);
    return true;
}

}  // namespace

bxUniverseProperty::bxUniverseProperty() { Init(nullptr, wxString()); }

bxUniverseProperty::bxUniverseProperty(bxObjectWithProperties* owner, const wxString& name, uint32_t flags)
{
    Init(owner, name, flags);
}

void bxUniverseProperty::Init(bxObjectWithProperties* owner, const wxString& name, uint32_t flags)
{
    bxProperty::Init(owner, name, wxPG_LABEL, flags);
    wxArrayString children;
    children.Add(kTypeChild);
    children.Add(kIdChild);
    SetChildNames(children);
    m_Type = Disabled;
    m_Number = 0;
    m_Combined = 0;
    m_Mask = 255;
}

// Art-Net number 5 gives 517 and sACN number 7 gives 775. Disabled and unknown types give 0
// whatever the number is.
int bxUniverseProperty::GetCombined(int type, int number)
{
    int offset = 0;
    switch (type) {
    case ArtNet:
        offset = 512;
        break;
    case Sacn:
        offset = 768;
        break;
    case Shownet:
        offset = 256;
        break;
    default:
        return 0;
    }
    // A number near the end of the range wraps instead of overflowing.
    return static_cast<int>(static_cast<uint32_t>(number) + static_cast<uint32_t>(offset));
}

// The opposite of GetCombined: 517 becomes Art-Net 5, 259 becomes Shownet 3, and 0 becomes
// Disabled with number 1. A value that no branch takes, such as 100, 256, 768 or a negative one,
// is still stored as the combined number but leaves type and number as they were.
void bxUniverseProperty::SetCombined(int combined)
{
    m_Combined = combined;
    if (combined > 256 && combined < 512) {
        m_Type = Shownet;
        m_Number = combined - 256;
    } else if (combined >= 512 && combined < 768) {
        m_Type = ArtNet;
        m_Number = combined - 512;
    } else if (combined > 768) {
        m_Type = Sacn;
        m_Number = combined - 768;
    } else if (combined == 0) {
        m_Type = Disabled;
        m_Number = 1;
    }
}

// The type must be set before this call, because it decides how the text is read. The combined
// number is not touched here; callers follow up with UpdateCombined.
void bxUniverseProperty::SetNumberText(const wxString& typed)
{
    const wxString text = typed.Lower();
    int number = 0;
    if (m_Type == ArtNet) {
        // The text is in lower case by now, so "X1F" works like "x1f" and gives 31. Hexadecimal
        // input is the held number itself, with no shift by one.
        if (text.StartsWith("x")) {
            if (ReadHex(text.Mid(1), &number))
                m_Number = number;
        } else if (ReadDecimal(text, &number)) {
            // Typed 1..256 becomes 0..255, so "6" is held as 5. A decimal number outside that
            // range falls back to 0.
            m_Number = number >= 1 && number <= 256 ? number - 1 : 0;
        }
    } else if (ReadDecimal(text, &number)) {
        m_Number = number;
    }
}

wxString bxUniverseProperty::GetNumberText() const
{
    if (m_Type == ArtNet)
        return wxString::Format("%d (0x%X)", m_Number + 1, static_cast<unsigned>(m_Number));
    return wxString::Format("%d", m_Number);
}

// SaveToXml writes these names and ReadXmlAttribute looks them up again, so changing one makes
// existing XML with the old name unreadable. The empty result marks an unknown type.
wxString bxUniverseProperty::GetTypeName(int type)
{
    switch (type) {
    case Disabled:
        return "Disabled";
    case ArtNet:
        return "Art-Net";
    case Sacn:
        return "sACN";
    case Shownet:
        return "Shownet";
    default:
        return wxString();
    }
}

wxString bxUniverseProperty::GetValueAsString(int) const
{
    switch (m_Type) {
    case Disabled:
        return "Disabled";
    case ArtNet:
        // Shows the held number, counting from 0: what the ID row shows as "6 (0x5)" appears here
        // as 0x05.
        return wxString::Format("Art-Net Universe 0x%02X", static_cast<unsigned>(m_Number));
    case Sacn:
        return wxString::Format("sACN Universe %d", m_Number);
    case Shownet:
        return wxString::Format("Shownet Universe %d", m_Number);
    default:
        return "-";
    }
}

// The variant carries a combined number, so 517 selects Art-Net 5. A value outside the int range
// is refused and changes nothing.
bool bxUniverseProperty::SetValue(const wxVariant& value, int)
{
    const int64_t combined = bxVariantInteger(value);
    if (!FitsInt(combined))
        return false;
    SetCombined(static_cast<int>(combined));
    return true;
}

int bxUniverseProperty::GetSubIndex(int) const { return 4; }

void bxUniverseProperty::CopyValueFrom(bxProperty* other)
{
    auto* source = dynamic_cast<bxUniverseProperty*>(other);
    if (!source || source == this)
        return;
    // The mask of allowed types is copied along with the value, so the types offered in the grid
    // follow the source too.
    m_Type = source->m_Type;
    m_Number = source->m_Number;
    m_Combined = source->m_Combined;
    m_Mask = source->m_Mask;
}

// A property of another class counts as equal (0), as there is nothing to compare.
int bxUniverseProperty::Compare(bxProperty* other)
{
    auto* universe = dynamic_cast<bxUniverseProperty*>(other);
    if (!universe)
        return 0;
    if (m_Type != universe->m_Type)
        return m_Type < universe->m_Type ? -1 : 1;
    if (m_Number != universe->m_Number)
        return m_Number < universe->m_Number ? -1 : 1;
    return 0;
}

int32_t bxUniverseProperty::GetRawValue() const { return m_Combined; }
// The variant holds the display text; the combined number is available from GetRawValue.
wxVariant bxUniverseProperty::GetVariant() const { return wxVariant(GetValueAsString(0)); }

// --- Grid ---

wxPGProperty* bxUniverseProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    wxPGProperty* parent = bxAppendToGrid(grid, new wxStringProperty(GetName(), GetLabel(), GetValueAsString(0)));
    wxPGChoices types;
    // Each choice carries its enum value, not its position, because the mask may leave out types
    // in between. SetValueFromGrid stores that value directly as the type.
    types.Add(GetTypeName(Disabled), Disabled);
    if (m_Mask & AllowArtNet)
        types.Add(GetTypeName(ArtNet), ArtNet);
    if (m_Mask & AllowSacn)
        types.Add(GetTypeName(Sacn), Sacn);
    if (m_Mask & AllowShownet)
        types.Add(GetTypeName(Shownet), Shownet);
    wxPGProperty* rows[] = {new wxEnumProperty(kTypeChild, kTypeChild, types, m_Type),
                            new wxStringProperty(kIdChild, kIdChild, GetNumberText())};
    for (wxPGProperty* row : rows) {
        // Without a grid the rows are attached to the parent directly. Either way the parent owns
        // them afterwards.
        if (grid)
            grid->AppendIn(parent, row);
        else
            parent->AppendChild(row);
    }
    return parent;
}

void bxUniverseProperty::TakeParentText(const wxString& typed)
{
    const wxString text = typed.Lower();
    if (text == "-") {
        // "-" changes only the type; the number stays for when a type is chosen again.
        m_Type = Disabled;
        return;
    }
    // The prefix sets the type before SetNumberText reads the rest: "a6" is Art-Net held as 5,
    // "s7" is sACN 7, and a plain "6" is Art-Net held as 5. If the rest is no number, the new type
    // still applies and the old number stays.
    wxString numberText = text;
    if (text.StartsWith("s")) {
        m_Type = Sacn;
        numberText = text.AfterFirst('s');
    } else if (text.StartsWith("a")) {
        m_Type = ArtNet;
        numberText = text.AfterFirst('a');
    } else if (text.StartsWith("n")) {
        m_Type = Shownet;
        numberText = text.AfterFirst('n');
    } else {
        m_Type = ArtNet;
    }
    SetNumberText(numberText);
}

void bxUniverseProperty::ShowInParentRow(wxPGProperty* parent) const
{
    if (parent)
        parent->SetValue(wxVariant(GetValueAsString(0)));
}

// Takes an edit of the parent row or of one child row. The result is false on every path, so it
// does not tell whether the item belonged to this property.
bool bxUniverseProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (!item)
        return false;
    // A child row's name is its parent's name, a dot and its own name. The '\0' turns off escape
    // handling, so a backslash in a label is kept as it is.
    const wxArrayString parts = wxSplit(item->GetName(), '.', '\0');
    if (parts.empty() || parts[0] != GetLabel())
        return false;
    if (parts.size() == 1) {
        TakeParentText(item->GetValueAsString(0));
        UpdateCombined();
    } else if (parts.size() == 2 && parts[1] == kIdChild) {
        SetNumberText(item->GetValueAsString(0));
        // Writes the accepted number back, so that typing "6" for Art-Net shows "6 (0x5)" and a
        // rejected text gives way to the number still held.
        item->SetValue(wxVariant(GetNumberText()));
        UpdateCombined();
        ShowInParentRow(item->GetParent());
    } else if (parts.size() == 2 && parts[1] == kTypeChild) {
        m_Type = static_cast<int>(bxVariantInteger(item->GetValue()));
        UpdateCombined();
        ShowInParentRow(item->GetParent());
    }
    return false;
}

void bxUniverseProperty::MergeIntoGrid(wxPGProperty* item)
{
    // Another object's universe in the rows: where it differs, show none.
    if (!item || item->GetName() != GetLabel() || bxItemIsUnspecified(item))
        return;
    if (item->GetValueAsString(0) == GetValueAsString(0))
        return;
    bxMarkUnspecified(item);
    // The child rows belong to the first object's universe, so they are blanked together with the
    // parent.
    for (unsigned int i = 0; i < item->GetChildCount(); ++i)
        bxMarkUnspecified(item->Item(i));
}

// --- XML ---

void bxUniverseProperty::SaveToXml(wxXmlNode* element)
{
    if (!element)
        return;
    auto* own = new wxXmlNode(wxXML_ELEMENT_NODE, MakeXmlName(GetName()));
    // An unknown type is written as Disabled, so the file holds only names that ReadXmlAttribute
    // can find.
    own->AddAttribute("Type", GetTypeName(m_Type).empty() ? GetTypeName(Disabled) : GetTypeName(m_Type));
    // This is the held number, so Art-Net counts from 0 here, unlike in the ID row.
    own->AddAttribute("ID", wxString::Format("%d", m_Number));
    element->AddChild(own);
}

bool bxUniverseProperty::ReadXmlAttribute(wxXmlNode* element)
{
    wxXmlNode* own = bxFindChildElement(element, MakeXmlName(GetName()));
    if (!own)
        return false;
    const wxString typeName = own->GetAttribute("Type", "Disabled");
    // Relies on the enum values running without gaps from Disabled to Shownet. A name that matches
    // none leaves the current type, and an ID that is no number leaves the current number.
    for (int type = Disabled; type <= Shownet; ++type)
        if (typeName == GetTypeName(type))
            m_Type = type;
    int number = 0;
    if (ReadDecimal(own->GetAttribute("ID", "0"), &number))
        m_Number = number;
    // The combined number is not stored in the XML, so it has to be derived from what was read.
    UpdateCombined();
    return true;
}
