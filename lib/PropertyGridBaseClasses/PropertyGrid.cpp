/*
 * Shows the properties of one or more objects as rows and carries changes both ways. The first
 * object supplies the rows; the others are merged into them by label, and rows whose values differ
 * become unspecified. A user's entry runs through ApplyChange, which asks for confirmation, opens
 * undo groups and then changes the objects one by one. Changes from elsewhere are only noted, and
 * the refresh timer later rebuilds the rows or takes over single values. While m_ApplyingChange is
 * set the timer does nothing, so the row being applied is not deleted by a rebuild.
 */
#include "PropertyGridBaseClasses/PropertyGrid.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/UndoController.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(bxPropertyGrid, wxPropertyGrid);

// The two object events reach this table because AddObject registers the grid as an event handler
// of each object.
wxBEGIN_EVENT_TABLE(bxPropertyGrid, wxPropertyGrid)
    EVT_PG_CHANGED(wxID_ANY, bxPropertyGrid::OnGridChanged)
    EVT_PG_ITEM_EXPANDED(wxID_ANY, bxPropertyGrid::OnItemExpanded)
    EVT_PG_ITEM_COLLAPSED(wxID_ANY, bxPropertyGrid::OnItemCollapsed)
    EVT_PG_RIGHT_CLICK(wxID_ANY, bxPropertyGrid::OnItemRightClick)
    EVT_COMMAND(wxID_ANY, bxEVT_PROPERTY_CHANGED, bxPropertyGrid::OnObjectPropertyChanged)
    EVT_COMMAND(wxID_ANY, bxEVT_OBJECT_DESTROYED, bxPropertyGrid::OnObjectDestroyed)
    EVT_TIMER(bxPropertyGrid::kRefreshTimerId, bxPropertyGrid::OnRefreshTimer)
wxEND_EVENT_TABLE()

namespace {

// The property of the object that the item stands for: the item's name is
// the property's label, or the label, "." and a child name.
bxProperty* PropertyFor(const bxObjectWithProperties* object, const wxString& label)
{
    return object ? object->GetProperty(label) : nullptr;
}

}  // namespace

// Only ties the timer to the grid; it starts in Create, which has to follow.
bxPropertyGrid::bxPropertyGrid() : m_RefreshTimer(this, kRefreshTimerId) {}

bxPropertyGrid::bxPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
    : m_RefreshTimer(this, kRefreshTimerId)
{
    Create(parent, id, position, size, style, name);
}

bool bxPropertyGrid::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                            long style, const wxString& name)
{
    if (!wxPropertyGrid::Create(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name))
        return false;
    wxPGCell unspecified;
    // Shown in rows where the edited objects hold different values.
    unspecified.SetText("<..>");
    SetUnspecifiedValueAppearance(unspecified);
    SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    SetWindowStyle(wxPG_NO_INTERNAL_BORDER);
    StartRefreshing();
    return true;
}

bxPropertyGrid::~bxPropertyGrid()
{
    m_RefreshTimer.Stop();
    // The objects must neither notify a grid that is gone nor keep its items.
    for (bxObjectWithProperties* object : EditedObjects()) {
        ForgetGridItems(object);
        object->RemoveEventHandler(this);
    }
}

void bxPropertyGrid::StartRefreshing() { m_RefreshTimer.Start(kRefreshInterval); }

// --- The edited objects ---

bxObjectWithProperties* bxPropertyGrid::ObjectAt(size_t index) const
{
    // The downcast relies on AddObject, which appends nothing but objects with properties. The
    // index must be below the count.
    return static_cast<bxObjectWithProperties*>(m_Objects[index]);
}

// Returns a snapshot, so callers can loop while handlers take objects out of m_Objects. An object
// removed meanwhile is still in the snapshot, which is why loops that run foreign code ask
// IsEdited first.
std::vector<bxObjectWithProperties*> bxPropertyGrid::EditedObjects() const
{
    std::vector<bxObjectWithProperties*> objects;
    for (bxObject* object : m_Objects)
        objects.push_back(static_cast<bxObjectWithProperties*>(object));
    return objects;
}

bool bxPropertyGrid::IsEdited(const bxObjectWithProperties* object) const
{
    for (bxObject* edited : m_Objects)
        if (static_cast<const wxObject*>(edited) == static_cast<const wxObject*>(object))
            return true;
    return false;
}

void bxPropertyGrid::AddObject(bxObjectWithProperties* object)
{
    // A second entry of the same object would register the handler twice and merge the object with
    // itself.
    if (!object || IsEdited(object))
        return;
    object->AddEventHandler(this);
    m_Objects.Append(object);
    // The rows wait for the next tick, so ten objects added between two ticks cost one rebuild.
    m_RebuildNeeded = true;
}

bool bxPropertyGrid::RemoveObject(bxObjectWithProperties* object, bool unregister)
{
    if (!object)
        return false;
    // Happens even for an object that is not edited here; the return value tells only whether it
    // was in the list.
    if (unregister)
        object->RemoveEventHandler(this);
    if (!IsEdited(object))
        return false;
    ForgetGridItems(object);
    return Forget(object);
}

// Works with the address alone, so OnObjectDestroyed can pass the event's object without a cast or
// a call on it.
bool bxPropertyGrid::Forget(const wxObject* object)
{
    if (static_cast<const wxObject*>(m_ChangingObject) == object)
        m_ChangingObject = nullptr;
    for (bxObjectList::Node* node = m_Objects.GetFirst(); node; node = node->GetNext()) {
        if (static_cast<const wxObject*>(node->GetData()) == object) {
            m_Objects.DeleteNode(node);
            m_RebuildNeeded = true;
            return true;
        }
    }
    return false;
}

void bxPropertyGrid::ForgetGridItems(bxObjectWithProperties* object)
{
    // Properties hold plain pointers to grid items, and Clear deletes those items. Every caller
    // that clears the grid must therefore run this first.
    for (bxProperty* property : *object->GetProperties())
        property->SetGridProperty(nullptr);
}

void bxPropertyGrid::ClearObjects()
{
    for (bxObjectWithProperties* object : EditedObjects())
        ForgetGridItems(object);
    // Empties the grid at once instead of waiting for a tick; the item pointers above had to go
    // before the items do.
    Clear();
    m_ChangingItem = nullptr;
    m_Objects.Clear();
}

bxObjectList* bxPropertyGrid::GetObjects(bxObjectList* list) const
{
    // Appends to whatever the list already holds; a null list is simply returned.
    if (list)
        for (bxObject* object : m_Objects)
            list->Append(object);
    return list;
}

// --- Building the grid ---

void bxPropertyGrid::Rebuild()
{
    Freeze();
    // Asked before Clear, after which the answer would always be true.
    const bool wasEmpty = GetRoot()->GetChildCount() == 0;
    // Expansion, selection and scroll position are saved by item name, so they can be put back on
    // the new items once the rows exist again.
    m_SavedEditableState = SaveEditableState();
    for (bxObjectWithProperties* object : EditedObjects())
        ForgetGridItems(object);
    Clear();
    m_ChangingItem = nullptr;
    // Only the first object creates rows; a property found only in a later object gets none.
    if (!m_Objects.IsEmpty())
        for (bxProperty* property : *ObjectAt(0)->GetProperties())
            AddItemOf(property);
    RestoreEditableState(m_SavedEditableState);
    // An empty grid had no column width worth keeping: fit the names.
    if (wasEmpty)
        SetSplitterLeft(true);
    // After the restored state, which knows only the items of the last build.
    if (m_Objects.GetCount() == 1)
        for (bxProperty* property : *ObjectAt(0)->GetProperties())
            if (property->IsExpanded() && property->GetGridProperty())
                Expand(property->GetGridProperty());
    Thaw();
}

void bxPropertyGrid::AddItemOf(bxProperty* property)
{
    wxPGProperty* item = property->AddPropertyToPropertyGrid(this);
    if (!item)
        return;
    ApplyFlags(property, item);
    // False means the row was deleted or hidden, so the item must not be used after this.
    if (m_Objects.GetCount() > 1 && !MergeOtherObjects(item))
        return;
    // Masked only now: a masked item shows (and merging would compare) stars.
    if (property->HasFlag(bxPROP_PASSWORD))
        SetPropertyAttribute(item, wxPG_STRING_PASSWORD, true);
    // With several objects a row stands for several properties, so none of them is linked to it.
    if (m_Objects.GetCount() == 1)
        property->SetGridProperty(item);
}

void bxPropertyGrid::ApplyFlags(const bxProperty* property, wxPGProperty* item)
{
    if (property->HasFlag(bxPROP_DISABLED))
        DisableProperty(item);
    if (property->HasFlag(bxPROP_HIDDEN))
        HideProperty(item, true, wxPG_RECURSE);
}

bool bxPropertyGrid::MergeOtherObjects(wxPGProperty* item)
{
    const wxString label = item->GetName();
    // If the first object has Width and Height and the second only Width, the Height row is
    // deleted. A missing category is hidden instead, because rows appended after it are placed
    // under it.
    for (size_t i = 1; i < m_Objects.GetCount(); ++i) {
        bxProperty* other = PropertyFor(ObjectAt(i), label);
        if (!other) {
            if (item->IsCategory())
                HideProperty(item, true, wxPG_RECURSE);
            else
                DeleteProperty(item);
            return false;
        }
        other->MergeIntoGrid(item);
        // The rows of a multi-value property show its children's values.
        if (other->HasChildren())
            for (unsigned int child = 0; child < item->GetChildCount(); ++child)
                other->MergeIntoGrid(item->Item(child));
    }
    return true;
}

// --- Applying a change ---

void bxPropertyGrid::OnGridChanged(wxPropertyGridEvent& event)
{
    event.Skip();  // the grid's parent may want to hear about it too
    ApplyChange(event.GetProperty());
}

bool bxPropertyGrid::ConfirmChange(const wxString& label, wxPGProperty* item)
{
    // Asked before any object changes, so that Cancel leaves all of them
    // as they were.
    for (bxObjectWithProperties* object : EditedObjects()) {
        // The first property that wants confirmation asks for all objects, so there is one
        // question and its old value is that object's. If none wants it, the change goes ahead
        // unasked.
        bxProperty* property = PropertyFor(object, label);
        if (!property || !property->HasFlag(bxPROP_CONFIRM))
            continue;
        const wxString question = property->GetChangeConfirmation(item);
        return wxMessageBox(question, _("Warning"), wxOK | wxCANCEL | wxICON_WARNING | wxCENTRE, this) == wxOK;
    }
    return true;
}

void bxPropertyGrid::ApplyChange(wxPGProperty* item)
{
    // Also turns away a nested change, for instance one arriving from the message box's event
    // loop.
    if (m_Objects.IsEmpty() || !item || m_ApplyingChange)
        return;
    const wxString label = item->GetName();
    // Kept as a copy because ChangeOneObject may write a corrected value back into the item.
    const wxVariant entered = item->GetValue();
    GetViewStart(&m_ViewStartX, &m_ViewStartY);
    m_ApplyingChange = true;
    m_ChangingItem = item;
    m_ChangingLabel = label;

    std::vector<bxUndoController*> groupsBegun;
    if (m_UndoController && ObjectAt(0)->GetUndoController()) {
        m_UndoController->BeginUndoGroup();
        groupsBegun.push_back(m_UndoController);
    }
    // The message box runs an event loop: objects may go meanwhile.
    const bool confirmed = ConfirmChange(label, item);
    // The item may have been deleted during the question, so it is looked up by name and only its
    // address is compared.
    if (!confirmed || GetPropertyByName(label) != item) {
        for (bxUndoController* controller : groupsBegun)
            controller->DiscardNewestGroup();
        m_RebuildNeeded = true;  // shows the old values again at the next tick
        // Every way out must reset this, or later changes and refresh ticks would be ignored.
        m_ApplyingChange = false;
        return;
    }

    // Counts only objects that have the property: if the second of three lacks it, the third gets
    // number 1 and sees the first one's property as previous.
    int runningNumber = 0;
    bxProperty* previous = nullptr;
    for (bxObjectWithProperties* object : EditedObjects()) {
        if (!IsEdited(object))  // went while an earlier object was handled
            continue;
        bxProperty* property = PropertyFor(object, label);
        if (!property)
            continue;
        // Every object reads the user's entry, not an earlier object's correction.
        if (item->GetValue() != entered)
            item->SetValue(entered);
        ChangeOneObject(object, property, previous, item, label, runningNumber, groupsBegun);
        ++runningNumber;
        previous = property;
    }
    m_ChangingObject = nullptr;
    m_ApplyingChange = false;
}

void bxPropertyGrid::ChangeOneObject(bxObjectWithProperties* object, bxProperty* property, bxProperty* previous,
                                     wxPGProperty* item, const wxString& label, int runningNumber,
                                     std::vector<bxUndoController*>& groupsBegun)
{
    m_ChangingObject = object;
    if (bxUndoController* undo = object->GetUndoController()) {
        // Each controller gets one group per change, whichever object comes first.
        if (std::find(groupsBegun.begin(), groupsBegun.end(), undo) == groupsBegun.end()) {
            undo->BeginUndoGroup();
            groupsBegun.push_back(undo);
        }
        // Taken before SetValueFromGrid, so that the copy holds the old value.
        undo->RecordUndo(property, property->CreateUndoValue());
    }
    property->SetRunningNumber(runningNumber);
    // If a type limits 150 to 100, the row is set to show the stored 100; ApplyChange puts 150
    // back before the next object reads it.
    if (property->SetValueFromGrid(item, previous))
        item->SetValueFromString(property->GetValueAsString(0), wxPG_PROGRAMMATIC_VALUE);
    // Passing the grid as client data lets OnObjectPropertyChanged and HasChangesFromElsewhere
    // recognise its own change.
    object->PostEvent(bxEVT_PROPERTY_CHANGED, this, property->GetChangeNumber(), wxString());
    if (property->HasFlag(bxPROP_NOTIFY_OWNER))
        object->OnPropertyChanged(label);
}

// --- Keeping in step with the objects ---

void bxPropertyGrid::OnObjectPropertyChanged(wxCommandEvent& event)
{
    // Another grid's pointer counts as elsewhere too, so two grids editing the same object follow
    // each other.
    if (event.GetClientData() != this) {
        // A change from elsewhere: the grid is built anew at the next tick
        // (or, for an event with a text, its values are taken over).
        if (event.GetString().empty())
            m_RebuildNeeded = true;
        return;
    }
    // The grid's own change: back to where the user was.
    Scroll(m_ViewStartX, m_ViewStartY);
    // Found again by label, since a rebuild may have replaced the item that m_ChangingItem pointed
    // to.
    if (!m_ChangingLabel.empty())
        if (wxPGProperty* item = GetPropertyByName(m_ChangingLabel)) {
            m_ChangingItem = item;
            SelectProperty(item, false);
        }
}

// Unlike RemoveObject, this leaves the object's properties untouched; its rows go at the next
// tick.
void bxPropertyGrid::OnObjectDestroyed(wxCommandEvent& event) { Forget(event.GetEventObject()); }

void bxPropertyGrid::OnRefreshTimer(wxTimerEvent&) { RefreshTick(); }

void bxPropertyGrid::RefreshTick()
{
    if (m_ApplyingChange)
        return;
    if (m_RebuildNeeded) {
        // Cleared before the work, so a request raised during the rebuild survives until the next
        // tick.
        m_RebuildNeeded = false;
        Rebuild();
    } else if (HasChangesFromElsewhere()) {
        RefreshValues();
    }
}

bool bxPropertyGrid::HasChangesFromElsewhere() const
{
    // The grid's own changes are passed over, as its rows already show them.
    for (bxObjectWithProperties* object : EditedObjects())
        if (object->IsChangePending() && object->GetChangeSource() != this)
            return true;
    return false;
}

void bxPropertyGrid::RefreshValues()
{
    for (wxPropertyGridIterator it = GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
        RefreshItem(*it);
    // Only after the last row: RefreshItem reads the pending mark for each row, and clearing it
    // earlier would make the remaining rows miss their changes.
    for (bxObjectWithProperties* object : EditedObjects())
        object->SetChangeSource(nullptr, false);
}

void bxPropertyGrid::RefreshItem(wxPGProperty* item)
{
    const wxString label = item->GetName();
    bxProperty* shown = nullptr;
    bxProperty* changed = nullptr;
    bool differ = false;
    // The first property found is the yardstick for the others. With values 5, 5 and 8 the third
    // differs, and the row becomes unspecified whichever object changed.
    for (bxObjectWithProperties* object : EditedObjects()) {
        bxProperty* property = PropertyFor(object, label);
        // Rows of a multi-value property are refreshed through their parent.
        if (!property || property->GetLabel() != label || property->IsCategory())
            continue;
        if (!shown)
            shown = property;
        else if (shown->Compare(property) != 0 || shown->GetFlags() != property->GetFlags())
            differ = true;
        if (!changed && object->IsChangePending() && property->IsChanged())
            changed = property;
    }
    if (differ) {
        if (!item->IsValueUnspecified())
            item->SetValue(wxVariant());
        return;
    }
    if (!changed)
        return;
    if (changed->HasChildren()) {
        m_RebuildNeeded = true;  // its rows cannot take one value: built anew
    } else {
        // The flags are applied along with the value, since a change from elsewhere may have
        // disabled or hidden the property, or undone that.
        item->SetValue(changed->GetVariant());
        EnableProperty(item, !changed->HasFlag(bxPROP_DISABLED));
        HideProperty(item, changed->HasFlag(bxPROP_HIDDEN), wxPG_RECURSE);
        RefreshProperty(item);
    }
    changed->SetChanged(false);
}

// --- Expansion and context clicks go to the objects' properties ---

void bxPropertyGrid::OnItemExpanded(wxPropertyGridEvent& event)
{
    event.Skip();
    // The state is kept in the properties, where Rebuild reads it to expand the rows again when a
    // single object is edited.
    for (bxObjectWithProperties* object : EditedObjects())
        if (bxProperty* property = PropertyFor(object, event.GetPropertyName()))
            property->SetExpanded(true);
}

void bxPropertyGrid::OnItemCollapsed(wxPropertyGridEvent& event)
{
    event.Skip();
    for (bxObjectWithProperties* object : EditedObjects())
        if (bxProperty* property = PropertyFor(object, event.GetPropertyName()))
            property->SetExpanded(false);
}

void bxPropertyGrid::OnItemRightClick(wxPropertyGridEvent& event)
{
    event.Skip();
    const wxString label = event.GetPropertyName();
    // A property's click handler may remove objects from the grid, so each one is checked again
    // before its turn.
    for (bxObjectWithProperties* object : EditedObjects())
        if (IsEdited(object))
            if (bxProperty* property = PropertyFor(object, label))
                property->OnRightClick(this, label);
}
