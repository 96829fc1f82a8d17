// The multi-value properties fed from outside. The first byte chooses what
// the rest is: an object's value records, an XML document, or a text typed
// into each grid row. Nothing may read past the input, crash or raise a
// toolkit assertion; records written back read back to the same values.
#include "PropertyGridBaseClasses/CategoryProperty.h"
#include "PropertyGridBaseClasses/MultiFloatProperty.h"
#include "PropertyGridBaseClasses/MultiIntProperty.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/UniverseProperty.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/propgrid/propgrid.h>
#include <wx/xml/xml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

wxArrayString Names(std::initializer_list<const char*> names)
{
    wxArrayString array;
    for (const char* name : names)
        array.Add(name);
    return array;
}

// The properties are members handed to AddProperty by address, and GetProperties later gives out
// pointers to them, so a Fixture has to stay where it was built: copying or moving one would leave
// the list pointing into the old object.
class Fixture : public bxObjectWithProperties {
public:
    Fixture()
        : m_Generic(this, "Generic"),
          m_Position(this, "Position", Names({"X", "Y", "Z"})),
          m_Scale(this, "Scale", Names({"A", "B"})),
          m_Universe(this, "Universe")
    {
        AddProperty(&m_Generic);
        AddProperty(&m_Position);
        AddProperty(&m_Scale);
        AddProperty(&m_Universe);
        SetXmlElementName("Fixture");
    }
    bxCategoryProperty m_Generic;
    bxMultiIntProperty m_Position;
    bxMultiFloatProperty m_Scale;
    bxUniverseProperty m_Universe;
};

// Prints both values before aborting, so the report shows the difference and not just a crash. The
// converted texts are temporaries that last until fprintf returns.
void Fail(const char* what, const wxString& got, const wxString& wanted)
{
    std::fprintf(stderr, "%s read back as \"%s\" instead of \"%s\"\n", what,
                 static_cast<const char*>(got.utf8_str()), static_cast<const char*>(wanted.utf8_str()));
    std::abort();
}

// The second object is compared with the first, not with the input, because arbitrary bytes need
// not hold a complete set of records. Position and Scale are compared by their text; the other
// members are only loaded and saved.
void Records(const std::vector<uint8_t>& input)
{
    Fixture object;
    object.LoadFromBinary(input.data(), input.size());
    // The answer is ignored: any result is acceptable, and the call is made for the reads it does
    // over the input.
    for (bxProperty* property : *object.GetProperties())
        property->EqualsBinary(input.data(), input.size());
    bxValueRecordWriter writer(4096);
    object.SaveToBinary(writer);
    Fixture again;
    again.LoadFromBinary(writer.GetBytes().data(), writer.GetBytes().size());
    if (again.m_Position.GetValueAsString(0) != object.m_Position.GetValueAsString(0))
        Fail("Position", again.m_Position.GetValueAsString(0), object.m_Position.GetValueAsString(0));
    if (again.m_Scale.GetValueAsString(0) != object.m_Scale.GetValueAsString(0))
        Fail("Scale", again.m_Scale.GetValueAsString(0), object.m_Scale.GetValueAsString(0));
}

void Xml(const std::vector<uint8_t>& input)
{
    wxLogNull quiet;  // the parser reports malformed documents through the log
    wxMemoryInputStream stream(input.data(), input.size());
    wxXmlDocument document;
    if (!document.Load(stream) || !document.GetRoot())
        return;
    Fixture object;
    object.LoadFromXml(document.GetRoot());
    // The object is saved under a node of its own, apart from the parsed document, so the second
    // load sees only what SaveToXml returned. The node must live until that load is done.
    wxXmlNode root(wxXML_ELEMENT_NODE, "Root");
    Fixture again;
    again.LoadFromXml(object.SaveToXml(&root));
    // Only the universe is compared in this mode, and a difference is accepted when the first
    // object shows it as "-".
    if (again.m_Universe.GetCombined() != object.m_Universe.GetCombined() &&
        object.m_Universe.GetValueAsString(0) != "-")
        Fail("Universe", again.m_Universe.GetValueAsString(0), object.m_Universe.GetValueAsString(0));
}

// Every row of every property gets the text, as if typed, for three objects.
void Typed(const std::vector<uint8_t>& input)
{
    // Frame and grid are made on the first call and serve every later input, so the rows have to
    // be removed again at the end.
    static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "fuzz");
    static wxPropertyGrid* grid = new wxPropertyGrid(frame);
    // Bytes that are not valid UTF-8 give an empty string, so such input tests the rows with empty
    // text.
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(input.data()), input.size());
    Fixture objects[3];
    for (bxProperty* property : *objects[0].GetProperties()) {
        wxPGProperty* parent = property->IsCategory() ? nullptr : property->AddPropertyToPropertyGrid(grid);
        if (!parent)
            continue;
        // The property's own row comes first, then its direct children.
        std::vector<wxPGProperty*> rows = {parent};
        for (unsigned int i = 0; i < parent->GetChildCount(); ++i)
            rows.push_back(parent->Item(i));
        for (wxPGProperty* row : rows) {
            for (int r = 0; r < 3; ++r) {
                // An enumeration row takes a number from 0 to 4 instead of text: a first byte of 7
                // gives 2, and empty input gives 0.
                if (row->IsKindOf(wxCLASSINFO(wxEnumProperty)))
                    row->SetValue(wxVariant(static_cast<long>(input.empty() ? 0 : input[0] % 5)));
                else
                    row->SetValue(wxVariant(text));
                // The rows were made from the first object, so each object's counterpart is looked
                // up by the row's name; a row without one aborts.
                bxProperty* own = objects[r].GetProperty(row->GetName());
                if (!own)
                    std::abort();
                own->SetRunningNumber(r);
                // The first object has no predecessor and gets null; the others get the same
                // property of the object before, which has already taken this row's value.
                own->SetValueFromGrid(row, r ? objects[r - 1].GetProperty(row->GetName()) : nullptr);
                own->MergeIntoGrid(row);
            }
        }
    }
    objects[0].m_Universe.SetNumberText(text);
    // Must come before the objects go out of scope, as the grid outlives the properties its rows
    // were made from.
    grid->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A copy of exactly the input's length, so that a sanitizer sees any
    // read past it.
    const std::vector<uint8_t> input(data + 1, data + size);
    // A first byte of 3 selects Records, 4 Xml and 5 Typed. An input of one byte runs its mode
    // with nothing to read.
    switch (data[0] % 3) {
    case 0:
        Records(input);
        break;
    case 1:
        Xml(input);
        break;
    default:
        Typed(input);
        break;
    }
    return 0;
}
