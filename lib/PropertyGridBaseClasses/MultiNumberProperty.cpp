/*
 * Moves the values of a property with several numbers between the grid, XML and nested binary
 * records, one child at a time. The concrete type holds the numbers: each input is turned into a
 * double and offered to StoreNumber, which may refuse it, and GetNumber, GetRowText and
 * GetFullText give it back. InitChildren has to run first, because the loops take their bounds
 * from the child names. A refused child keeps its number while the loops go on with the next one.
 * Grid edits store without the changed mark, the other paths with it.
 */
#include "PropertyGridBaseClasses/MultiNumberProperty.h"

#include "PropertyGridBaseClasses/GridItem.h"
#include "PropertyGridBaseClasses/StartStep.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"
#include "PropertyGridBaseClasses/VariantValue.h"

#include <wx/propgrid/props.h>
#include <wx/xml/xml.h>

void bxMultiNumberProperty::InitChildren(bxObjectWithProperties* owner, const wxString& name,
                                         const wxArrayString& childNames, uint32_t flags)
{
    Init(owner, name, wxPG_LABEL, flags);
    m_ElementName = name;
    // The names go in before the values are sized from the same array, so child i has both a name
    // and a number.
    SetChildNames(childNames);
    ResetValues(childNames.size());
}

wxString bxMultiNumberProperty::GetSummaryText() const
{
    wxString text;
    // Children X and Y with the row texts 1 and 2 give "X: 1 Y: 2 ", with the space at the end.
    for (int i = 0; i < GetChildrenCount(); ++i)
        text << GetChildName(i) << ": " << GetRowText(i) << ' ';
    return text;
}

wxString bxMultiNumberProperty::GetValueAsString(int) const
{
    wxString text;
    // Full texts 1 and 2 give "X=1,Y=2,". The full text is used here, so a type may show a shorter
    // form in its grid row.
    for (int i = 0; i < GetChildrenCount(); ++i)
        text << GetChildName(i) << '=' << GetFullText(i) << ',';
    return text;
}

wxVariant bxMultiNumberProperty::GetVariant() const { return wxVariant(GetSummaryText()); }

int bxMultiNumberProperty::Compare(bxProperty*) { return 0; }

bool bxMultiNumberProperty::SetValue(const wxVariant& value, int index)
{
    wxCHECK_MSG(index >= 0 && index < GetChildrenCount(), false, "no child with this index");
    bool isNumber = false;
    const double number = bxVariantDouble(value, &isNumber);
    return isNumber && StoreNumber(index, number, true);
}

void bxMultiNumberProperty::CopyValueFrom(bxProperty* other)
{
    auto* source = dynamic_cast<bxMultiNumberProperty*>(other);
    // The exact class must match, not just this base, so that child i is held the same way on both
    // sides. If a check fails, no child is touched.
    if (!source || source == this || source->GetClassInfo() != GetClassInfo() ||
        source->GetChildrenCount() != GetChildrenCount())
        return;
    for (int i = 0; i < GetChildrenCount(); ++i)
        StoreNumber(i, source->GetNumber(i), true);
}

// --- Grid ---

wxPGProperty* bxMultiNumberProperty::AddPropertyToPropertyGrid(wxPropertyGrid* grid)
{
    // The property's label becomes the grid item's name. ChildPosition compares the parent's name
    // with that label, so edits of child rows depend on this argument.
    wxPGProperty* parent = bxAppendToGrid(grid, new wxStringProperty(GetName(), GetLabel(), GetSummaryText()));
    for (int i = 0; i < GetChildrenCount(); ++i) {
        const wxString& childName = GetChildName(i);
        // The child name is also the row's name, by which SetValueFromGrid finds the row again
        // after an edit of the parent.
        auto* row = new wxStringProperty(childName, childName, GetRowText(i));
        if (grid)
            grid->AppendIn(parent, row);
        else
            parent->AppendChild(row);
    }
    return parent;
}

bool bxMultiNumberProperty::SetValueFromGrid(wxPGProperty* item, bxProperty*)
{
    if (!item)
        return false;
    // Only the parent row has children of its own, so this tells an edit of the whole property
    // from an edit of one child.
    if (item->GetChildCount() > 0) {
        // The parent row: one comma-separated part per child, "*" keeps one.
        const wxArrayString parts = wxSplit(item->GetValueAsString(0), ',', '\0');
        bool refused = false;
        // The shorter side ends the loop. With three children, "5,*,7" sets the first and third,
        // "5" sets only the first, and a fourth part is ignored.
        for (int i = 0; i < GetChildrenCount() && i < static_cast<int>(parts.size()); ++i) {
            const wxString part = wxString(parts[i]).Strip(wxString::both);
            if (part == "*")
                continue;
            double number = 0;
            if (!bxReadStartStep(part, GetRunningNumber(), &number) || !StoreNumber(i, number, false)) {
                refused = true;
                continue;
            }
            // The row is written from the stored number, so it shows the child's own format and
            // not the typed entry.
            if (wxPGProperty* row = item->GetPropertyByName(GetChildName(i)))
                row->SetValue(wxVariant(GetRowText(i)));
        }
        // The row shows what the children hold, not the refused entry.
        if (refused)
            item->SetValue(wxVariant(GetSummaryText()));
        return false;
    }
    const int child = ChildPosition(item);
    if (child < 0)
        return false;
    double number = 0;
    if (bxReadStartStep(item->GetValueAsString(0), GetRunningNumber(), &number) && StoreNumber(child, number, false))
        item->GetParent()->SetValue(wxVariant(GetSummaryText()));
    else
        item->SetValue(wxVariant(GetRowText(child)));  // refused: the row shows the value kept
    return false;
}

void bxMultiNumberProperty::MergeIntoGrid(wxPGProperty* item)
{
    const int child = ChildPosition(item);
    // Once two objects differ the row stays unspecified: with 1, 2 and 1, the second object marks
    // it and the third returns here.
    if (child < 0 || bxItemIsUnspecified(item))
        return;
    // Compared as shown: values that look the same in the row are the same.
    if (item->GetValueAsString(0) != GetRowText(child)) {
        bxMarkUnspecified(item);
        bxMarkUnspecified(item->GetParent());
    }
}

// --- XML ---

wxString bxMultiNumberProperty::GetXmlElementNameOfChildren() const { return MakeXmlName(m_ElementName); }

void bxMultiNumberProperty::SaveToXml(wxXmlNode* element)
{
    if (!element)
        return;
    auto* own = new wxXmlNode(wxXML_ELEMENT_NODE, GetXmlElementNameOfChildren());
    for (int i = 0; i < GetChildrenCount(); ++i)
        own->AddAttribute(ChildAttributeName(i), GetFullText(i));
    element->AddChild(own);
}

bool bxMultiNumberProperty::ReadXmlAttribute(wxXmlNode* element)
{
    wxXmlNode* own = bxFindChildElement(element, GetXmlElementNameOfChildren());
    if (!own)
        return false;
    bool complete = true;
    for (int i = 0; i < GetChildrenCount(); ++i) {
        wxString text;
        // An attribute that is absent leaves its child alone and does not count against the
        // result.
        if (!own->GetAttribute(ChildAttributeName(i), &text))
            continue;
        if (!SetValue(wxVariant(text), i) || text.empty())
            complete = false;
    }
    return complete;
}

// --- Value record: one nested record, child i under index i + 1 ---

bool bxMultiNumberProperty::WriteBinary(bxValueRecordWriter& writer)
{
    bool complete = true;
    writer.BeginList(GetIndex());
    // The write stands left of &&, so the remaining children are still written after one has
    // failed.
    for (int i = 0; i < GetChildrenCount(); ++i)
        complete = WriteChildRecord(writer, i) && complete;
    return writer.EndList() && complete;
}

bool bxMultiNumberProperty::ReadBinary(const uint8_t* payload, size_t length)
{
    bxValueRecordReader reader(payload, length);
    bxValueRecord record;
    bool taken = true;
    while (reader.Next(record)) {
        // Tested before the cast to int. With two children, the indices 1 and 2 become children 0
        // and 1, while 0 and 3 are passed over without making the result false.
        if (record.index < 1 || record.index > GetChildrenCount())
            continue;  // no such child: skipped
        double number = 0;
        if (!ReadChildRecord(record.payload, record.length, &number) ||
            !StoreNumber(static_cast<int>(record.index - 1), number, true))
            taken = false;
    }
    return taken;
}

bool bxMultiNumberProperty::EqualsBinary(const uint8_t* payload, size_t length)
{
    bxValueRecordReader reader(payload, length);
    bxValueRecord record;
    // Only children that have a record are compared, and exactly, not by their row text. A payload
    // without records therefore counts as equal.
    while (reader.Next(record)) {
        if (record.index < 1 || record.index > GetChildrenCount())
            continue;
        double number = 0;
        if (!ReadChildRecord(record.payload, record.length, &number) ||
            number != GetNumber(static_cast<int>(record.index - 1)))
            return false;
    }
    return true;
}
