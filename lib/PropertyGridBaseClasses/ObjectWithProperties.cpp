/*
 * Holds an ordered list of properties and gives access to them by label, name, column, XML and
 * binary record. Order carries meaning: a category entry opens a group, and the properties after
 * it belong to it until the next category. AddProperty derives label, index and XML element name
 * from that position, and the load and save methods rely on them. A second list of label hashes
 * speeds up GetProperty and must follow each change of the property list or of a label.
 */
#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include "PropertyGridBaseClasses/PropertyGrid.h"
#include "PropertyGridBaseClasses/UndoController.h"
#include "PropertyGridBaseClasses/ValueRecordReader.h"
#include "PropertyGridBaseClasses/ValueRecordWriter.h"

#include <wx/listctrl.h>
#include <wx/listimpl.cpp>
#include <wx/xml/xml.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

// This macro needs wx/listimpl.cpp to be included before it; the list's methods are generated
// here.
WX_DEFINE_LIST(bxObjectWithPropertiesPool);

wxDEFINE_EVENT(bxEVT_OBJECT_SELECTED, wxCommandEvent);
wxDEFINE_EVENT(bxEVT_OBJECT_DESELECTED, wxCommandEvent);
wxDEFINE_EVENT(bxEVT_PROPERTY_CHANGED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(bxObjectWithProperties, bxObjectWithReference);

namespace {

wxXmlNode* FindChildElement(wxXmlNode* element, const wxString& name)
{
    for (wxXmlNode* child = element->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    return nullptr;
}

// Record indices have 64 bits. Without this test the cast to int could turn 4294967297 into 1, and
// the record would be read into the wrong property.
bool FitsInt(int64_t value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

}  // namespace

bxObjectWithProperties::bxObjectWithProperties(bxPropertyGrid* grid)
    : m_Properties(new bxPropertyList), m_PropertyGrid(grid)
{
}

bxObjectWithProperties::~bxObjectWithProperties()
{
    // The controller is told before the property list goes, while this object is still whole.
    if (m_UndoController)
        m_UndoController->ForgetObject(this);
    delete m_Properties;
}

void bxObjectWithProperties::SendEvent(wxEventType type, void* clientData, int code, const wxString& text)
{
    if (type == bxEVT_PROPERTY_CHANGED) {
        // The pending state is set before the event is passed on, so a handler that runs during
        // the call already finds it.
        m_ChangePending = true;
        m_ChangeSource = clientData;
    }
    bxObjectWithReference::SendEvent(type, clientData, code, text);
}

// --- Properties ---

void bxObjectWithProperties::AddProperty(bxProperty* property)
{
    if (!property)
        return;
    // A property that already has an owner keeps it.
    if (!property->GetOwner())
        property->SetOwner(this);
    if (property->IsCategory()) {
        // The category becomes a label prefix: after "Network Settings", a property named "Port"
        // gets the label "Network_SettingsPort". Equal names in different categories thus stay
        // distinct.
        m_CurrentCategory = property->GetName();
        m_CurrentCategory.Replace(" ", "_");
        // Saving names the category's element by its XML-safe form; the
        // properties must look for the same name when they are read back.
        m_CurrentCategoryXml = bxProperty::MakeXmlName(property->GetName());
        property->SetIndex(++m_CategoryCount);
        // Numbering restarts in each category, so a property is identified by two numbers, such as
        // category 2, property 3. Binary records use these numbers: a property inserted in the
        // middle shifts those after it, and older records then reach different properties.
        m_PropertyCountInCategory = 0;
    } else {
        property->SetLabel(m_CurrentCategory + property->GetName());
        property->SetIndex(++m_PropertyCountInCategory);
    }
    property->SetXmlElementName(m_CurrentCategoryXml);
    // A label occurs once in the list. The newcomer goes to the end, into the current category,
    // and does not take over the index of the one it replaces: after 1 and 2, a replacement for 1
    // gets 3.
    for (bxPropertyList::Node* node = m_Properties->GetFirst(); node; node = node->GetNext()) {
        if (node->GetData()->GetLabel() == property->GetLabel()) {
            const bxProperty* replaced = node->GetData();
            // The index entry is removed first, so that m_LabelIndex keeps no pointer to a
            // property that has left the list.
            m_LabelIndex.erase(std::remove_if(m_LabelIndex.begin(), m_LabelIndex.end(),
                                              [replaced](const LabelEntry& entry) { return entry.property == replaced; }),
                               m_LabelIndex.end());
            m_Properties->DeleteNode(node);
            break;
        }
    }
    m_Properties->Append(property);
    m_LabelIndex.push_back(LabelEntry{property, LabelHash(property->GetLabel()), property->HasChildren()});
}

size_t bxObjectWithProperties::LabelHash(const wxString& label)
{
    return std::hash<std::wstring_view>()(std::wstring_view(label.wc_str(), label.length()));
}

// Has to be called after a label has changed. With the old hash still stored, GetProperty would
// not find the property under its new label.
void bxObjectWithProperties::OnPropertyRelabelled(const bxProperty* property)
{
    for (LabelEntry& entry : m_LabelIndex)
        if (entry.property == property)
            entry.labelHash = LabelHash(property->GetLabel());
}

bxProperty* bxObjectWithProperties::GetProperty(const wxString& label) const
{
    const size_t hash = LabelHash(label);
    for (const LabelEntry& entry : m_LabelIndex) {
        // The hash only rules entries out cheaply; different labels can share one, so the text
        // decides.
        if (entry.labelHash == hash && entry.property->GetLabel() == label)
            return entry.property;
        // A label such as "Position.X" matches no stored hash, so properties with children are
        // asked themselves. The first match in the order of adding wins.
        if (entry.hasChildren && entry.property->HasChild(label))
            return entry.property;
    }
    return nullptr;
}

// Names can repeat across categories, and then the first one in the list is returned. The label is
// the key to use where that matters.
bxProperty* bxObjectWithProperties::GetPropertyByName(const wxString& displayName) const
{
    for (bxProperty* property : *m_Properties)
        if (property->GetName() == displayName)
            return property;
    return nullptr;
}

bxPropertyList* bxObjectWithProperties::GetProperties(bxPropertyList* list)
{
    // Without a list the caller gets the object's own one, not a copy. Removing nodes through it
    // would leave m_LabelIndex with stale entries. The list passed in must be a different one,
    // because it is cleared before the copying starts.
    if (!list)
        return m_Properties;
    list->Clear();
    for (bxProperty* property : *m_Properties)
        list->Append(property);
    return list;
}

bxPropertyList* bxObjectWithProperties::GetColumnProperties(bxPropertyList* list) const
{
    if (!list)
        return nullptr;
    list->Clear();
    for (bxProperty* property : *m_Properties)
        if (property->HasFlag(bxPROP_LIST_COLUMN))
            list->Append(property);
    return list;
}

// Titles and labels are filled in one pass, so column n has the same position in both. A filled
// title list marks the cache as ready; an object without column properties repeats the scan and
// gets empty lists.
void bxObjectWithProperties::FillColumnCache() const
{
    if (!m_ColumnTitles.empty())
        return;
    m_ColumnLabels.clear();
    for (bxProperty* property : *m_Properties) {
        if (property->HasFlag(bxPROP_LIST_COLUMN)) {
            m_ColumnTitles.push_back(property->GetName());
            m_ColumnLabels.push_back(property->GetLabel());
        }
    }
}

const wxArrayString& bxObjectWithProperties::GetColumnTitles() const
{
    FillColumnCache();
    return m_ColumnTitles;
}

const wxArrayString& bxObjectWithProperties::GetColumnLabels() const
{
    FillColumnCache();
    return m_ColumnLabels;
}

wxString bxObjectWithProperties::GetValueText(const wxString& label) const
{
    // "Position.X" is cut to "Position", so the text covers the whole property. A label without a
    // dot is used as it is.
    const bxProperty* property = GetProperty(label.BeforeFirst('.'));
    return property ? property->GetValueAsString(0) : wxString();
}

bool bxObjectWithProperties::ClearChanged()
{
    bool any = false;
    for (bxProperty* property : *m_Properties) {
        // The state is read before it is reset, and the loop does not stop at the first changed
        // property, since the rest need the reset too.
        any = any || property->IsChanged();
        property->SetChanged(false);
    }
    return any;
}

bxProperty* bxObjectWithProperties::GetPropertyByChangeNumber(int number) const
{
    for (bxProperty* property : *m_Properties)
        if (property->GetChangeNumber() == number)
            return property;
    return nullptr;
}

bxProperty* bxObjectWithProperties::GetChangedProperty(const wxString& label) const
{
    bxProperty* property = GetProperty(label);
    return property && property->IsChanged() ? property : nullptr;
}

void bxObjectWithProperties::SetChangeSource(void* source, bool pending)
{
    m_ChangeSource = source;
    m_ChangePending = pending;
}

// --- The virtual interface ---

void bxObjectWithProperties::CopyValuesFrom(bxObjectWithProperties* other)
{
    if (!other || other == this)
        return;
    for (bxProperty* property : *m_Properties) {
        // Properties are paired by label, not by position, so the two objects may differ in their
        // sets. One without a partner keeps its value.
        bxProperty* source = other->GetProperty(property->GetLabel());
        if (!source)
            continue;
        // These copy their children themselves, because SetValue without an index reaches only
        // child 0.
        if (property->HasChildren()) {
            property->CopyValueFrom(source);
        } else {
            // Floating values travel as numbers: their text is rounded to
            // two decimals and would lose precision.
            const wxVariant variant = source->GetVariant();
            if (!variant.IsNull() && variant.GetType() == "double")
                property->SetValue(variant);
            else
                property->SetValue(wxVariant(source->GetValueAsString(0)));
        }
        // Flags are taken over along with the value, so exclusions such as bxPROP_NO_XML follow
        // the source from now on.
        property->SetFlags(source->GetFlags());
    }
}

bxObjectWithProperties* bxObjectWithProperties::CreateObject() { return new bxObjectWithProperties; }

wxXmlNode* bxObjectWithProperties::SaveToXml(wxXmlNode* parent)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, m_XmlElementName);
    // With no parent the element belongs to the caller, who gets it as the result.
    if (parent)
        parent->AddChild(element);
    // The hook runs while the element has no property data yet, so what it adds comes ahead of the
    // categories.
    OnSavedToXml(element);
    wxXmlNode* target = element;
    for (bxProperty* property : *m_Properties) {
        if (property->IsCategory()) {
            // From here on the properties go into this category's element. It is added even if
            // each of them is left out of XML.
            target = new wxXmlNode(wxXML_ELEMENT_NODE, bxProperty::MakeXmlName(property->GetName()));
            element->AddChild(target);
        } else if (!property->HasFlag(bxPROP_NO_XML)) {
            property->SaveToXml(target);
        }
    }
    return element;
}

void bxObjectWithProperties::OnSavedToXml(wxXmlNode*) {}

void bxObjectWithProperties::LoadFromXml(wxXmlNode* element)
{
    if (!element)
        return;
    for (bxProperty* property : *m_Properties) {
        if (property->IsCategory() || property->HasFlag(bxPROP_NO_XML))
            continue;
        // A property before the first category is written into the object's
        // own element, so it is read from there.
        const wxString& childName = property->GetXmlElementName();
        // If the category's element is missing, the property keeps its value. It is handed the
        // object's element in either case, not the category's.
        if (childName.empty() || FindChildElement(element, childName))
            property->LoadFromXml(element);
    }
    OnLoadedFromXml(element);
}

void bxObjectWithProperties::OnLoadedFromXml(wxXmlNode*) {}

wxString bxObjectWithProperties::GetPropertyValueString(const wxString& label) const
{
    // Most labels have no "." part: no copy of the label for them.
    const size_t dot = label.find('.');
    const bxProperty* property = dot == wxString::npos ? GetProperty(label) : GetProperty(label.Left(dot));
    return property ? property->GetValueString() : wxString();
}

void bxObjectWithProperties::GetListItem(const wxString& label, wxListItem& item) const
{
    item.SetText(GetPropertyValueString(label));
    item.SetMask(item.GetMask() | wxLIST_MASK_TEXT);
}

void bxObjectWithProperties::SetSelected(bool selected, bool notify, bool)
{
    // A repeated call with the same state ends here, so the event and the grid change happen once
    // per switch. The state is stored before OnSelected, so a nested call with the same state
    // stops here as well. Event handlers run before the grid's object list is updated.
    if (m_Selected == selected)
        return;
    m_Selected = selected;
    OnSelected(selected);
    if (notify)
        SendEvent(selected ? bxEVT_OBJECT_SELECTED : bxEVT_OBJECT_DESELECTED, nullptr, -1, wxString());
    if (m_PropertyGrid) {
        if (selected)
            m_PropertyGrid->AddObject(this);
        else
            m_PropertyGrid->RemoveObject(this, true);
    }
}

// These hooks do nothing, so a derived class overrides just the ones it needs.
void bxObjectWithProperties::AddContextMenuItems(wxMenu*) {}
void bxObjectWithProperties::OnExtensionHook(wxObject*) {}
void bxObjectWithProperties::OnContextMenuCommand(wxCommandEvent&, wxWindow*) {}
void bxObjectWithProperties::UpdateChoices(bxProperty*, wxPGChoices&) {}
void bxObjectWithProperties::OnPropertyChanged(const wxString&) {}
void bxObjectWithProperties::OnGridExtensionHook(wxObject*) {}
void bxObjectWithProperties::OnGridExtensionHook2(wxObject*) {}
void bxObjectWithProperties::OnActivated() {}

wxString bxObjectWithProperties::GetColumnValue(int column) const
{
    const wxArrayString& labels = GetColumnLabels();
    if (column < 0 || static_cast<size_t>(column) >= labels.size())
        return wxString();
    return GetPropertyValueString(labels[column]);
}

int bxObjectWithProperties::QueryColumn(int) const { return -1; }
// The caller's own default comes back, so a caller can tell that the class has no answer.
int bxObjectWithProperties::QueryInteger(int, int, int, int byDefault) const { return byDefault; }
wxArrayString bxObjectWithProperties::QueryTexts() const { return wxArrayString(); }
wxString bxObjectWithProperties::QueryText() const { return wxString(); }
wxString bxObjectWithProperties::QueryText2() const { return wxString(); }
wxString bxObjectWithProperties::QueryText3() const { return wxString(); }
int bxObjectWithProperties::QueryValue(int) const { return 0; }
void bxObjectWithProperties::OnSelected(bool) {}

// --- Binary form ---

bool bxObjectWithProperties::WriteCategory(bxValueRecordWriter& writer, bxPropertyList::Node* categoryNode,
                                           bxBinaryMode mode, const bxPropertyList* listed)
{
    const int index = categoryNode->GetData()->GetIndex();
    // In this mode a category is a record with a one-byte payload, and its properties are not
    // visited.
    if (mode == bxBinaryMode::Structure) {
        const uint8_t emptyList = 0x00;
        return writer.WriteRecord(index, &emptyList, 1);
    }
    bool complete = true;
    writer.BeginList(index);
    // The category's properties are the nodes that follow it, up to the next category or the end
    // of the list.
    for (bxPropertyList::Node* node = categoryNode->GetNext(); node; node = node->GetNext()) {
        bxProperty* property = node->GetData();
        if (property->IsCategory())
            break;
        if (property->HasFlag(bxPROP_NO_BINARY))
            continue;
        // Listed mode with a null list lets no property through, and each category is then written
        // as a list without entries.
        if (mode == bxBinaryMode::Listed && !(listed && listed->Member(property)))
            continue;
        // The write comes before complete in the expression; the other way round, one failure
        // would keep the later properties out of the record.
        complete = property->WriteBinary(writer) && complete;
    }
    // EndList has to run even after a failure, because it closes the list that BeginList opened.
    return writer.EndList() && complete;
}

bool bxObjectWithProperties::SaveToBinary(bxValueRecordWriter& writer, bxBinaryMode mode,
                                          const bxPropertyList* listed)
{
    bool complete = true;
    // Only categories start a record, so a property added before the first category has no place
    // in the binary form.
    for (bxPropertyList::Node* node = m_Properties->GetFirst(); node; node = node->GetNext())
        if (node->GetData()->IsCategory())
            complete = WriteCategory(writer, node, mode, listed) && complete;
    return writer.Finish() && complete;
}

// The bytes are returned whatever the outcome. A caller that needs to know whether a property
// failed uses the overload that takes a writer.
std::vector<uint8_t> bxObjectWithProperties::SaveToBinary(bxBinaryMode mode, const bxPropertyList* listed)
{
    bxValueRecordWriter writer;
    SaveToBinary(writer, mode, listed);
    return writer.GetBytes();
}

bool bxObjectWithProperties::ReadCategory(bxPropertyList::Node* categoryNode, const uint8_t* payload,
                                          size_t length)
{
    bxValueRecordReader reader(payload, length);
    bxValueRecord record;
    bool taken = true;
    while (reader.Next(record)) {
        if (!FitsInt(record.index))
            continue;
        for (bxPropertyList::Node* node = categoryNode->GetNext(); node; node = node->GetNext()) {
            bxProperty* property = node->GetData();
            if (property->IsCategory())
                break;
            // A record that matches no property, or one excluded from the binary form, is passed
            // over and does not make the result false.
            if (!property->HasFlag(bxPROP_NO_BINARY) && property->HasIndex(static_cast<int>(record.index))) {
                taken = property->ReadBinary(record.payload, record.length) && taken;
                break;
            }
        }
    }
    return taken;
}

// Reads two levels, the reverse of SaveToBinary: an outer record with index 2 selects the second
// category, and an inner one with index 3 its third property. Properties without a record keep
// their values, and false means that at least one property did not take its record.
bool bxObjectWithProperties::LoadFromBinary(const uint8_t* data, size_t size)
{
    bxValueRecordReader reader(data, size);
    bxValueRecord record;
    bool taken = true;
    while (reader.Next(record)) {
        if (!FitsInt(record.index))
            continue;
        for (bxPropertyList::Node* node = m_Properties->GetFirst(); node; node = node->GetNext()) {
            bxProperty* property = node->GetData();
            if (property->IsCategory() && property->HasIndex(static_cast<int>(record.index))) {
                // ReadCategory is called before taken is looked at, so the categories after a
                // failed one are still read.
                taken = ReadCategory(node, record.payload, record.length) && taken;
                break;
            }
        }
    }
    return taken;
}
