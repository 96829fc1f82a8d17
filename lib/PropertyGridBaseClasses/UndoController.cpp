/*
 * Keeps two lists of undo groups, newest at the front, and owns the values recorded in them.
 * BeginUndoGroup must come before RecordUndo, because a value goes into the front group and is
 * freed when there is none. Undo and Redo both run Replay, which takes the newest group off one
 * list, restores its values and records the replaced ones in a new group on the other. A property
 * that goes away must be forgotten before its groups are freed or replayed, since both call the
 * property.
 */
#include "PropertyGridBaseClasses/UndoController.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"
#include "PropertyGridBaseClasses/Property.h"

#include <algorithm>

bxUndoController::~bxUndoController() { Clear(); }

void bxUndoController::FreeGroup(bxUndoPropertyList& group)
{
    for (bxUndoEntry& entry : group.entries)
        entry.property->DeleteUndoValue(entry.value);
    group.entries.clear();
}

void bxUndoController::Trim(bxUndoList& list)
{
    while (list.size() > kMaxGroups) {
        FreeGroup(list.back());
        list.pop_back();
    }
}

void bxUndoController::BeginGroup(bxUndoList& list)
{
    list.emplace_front();
    Trim(list);
}

void bxUndoController::BeginUndoGroup() { BeginGroup(m_UndoList); }
void bxUndoController::BeginRedoGroup() { BeginGroup(m_RedoList); }

void bxUndoController::Record(bxUndoList& list, bxProperty* property, bxUndoValue* value)
{
    if (!value || !property)
        return;
    if (list.empty() || property->HasFlag(bxPROP_NO_UNDO)) {
        property->DeleteUndoValue(value);
        return;
    }
    list.front().entries.push_back({property, property->GetOwner(), value});
}

void bxUndoController::RecordUndo(bxProperty* property, bxUndoValue* value) { Record(m_UndoList, property, value); }
void bxUndoController::RecordRedo(bxProperty* property, bxUndoValue* value) { Record(m_RedoList, property, value); }

void bxUndoController::Replay(bxUndoList& from, bxUndoList& to, bool redo)
{
    if (from.empty())
        return;
    // The group leaves its list before any property is called, and m_Replaying keeps it reachable
    // for Forget while it is in neither list.
    bxUndoPropertyList group = std::move(from.front());
    from.pop_front();
    BeginGroup(to);
    bxUndoPropertyList* outer = m_Replaying;
    m_Replaying = &group;
    for (size_t i = 0; i < group.entries.size(); ++i) {
        // The entry is copied and blanked before any call, so a Forget that runs during the
        // restore finds no value here to free a second time.
        const bxUndoEntry entry = group.entries[i];
        if (!entry.property)  // forgotten meanwhile
            continue;
        group.entries[i] = bxUndoEntry{nullptr, nullptr, nullptr};
        bxProperty* property = entry.property;
        // The current value is recorded before it is overwritten. If 5 was changed to 8, the undo
        // entry holds 5: Undo records 8 for Redo, then puts 5 back.
        Record(to, property, property->CreateUndoValue());
        property->RestoreUndoValue(entry.value);
        property->DeleteUndoValue(entry.value);
        if (entry.owner)
            entry.owner->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, redo ? -1 : property->GetChangeNumber(),
                                   wxString());
    }
    m_Replaying = outer;
    Trim(to);
}

void bxUndoController::Undo() { Replay(m_UndoList, m_RedoList, false); }
void bxUndoController::Redo() { Replay(m_RedoList, m_UndoList, true); }

void bxUndoController::DiscardNewestGroup(bxUndoList* list)
{
    // Null means the undo list here, whereas DiscardOldestGroup does nothing for null.
    bxUndoList& target = list ? *list : m_UndoList;
    if (target.empty())
        return;
    FreeGroup(target.front());
    target.pop_front();
}

void bxUndoController::DiscardOldestGroup(bxUndoList* list)
{
    if (!list || list->empty())
        return;
    FreeGroup(list->back());
    list->pop_back();
}

void bxUndoController::Clear()
{
    while (!m_UndoList.empty())
        DiscardNewestGroup(&m_UndoList);
    while (!m_RedoList.empty())
        DiscardNewestGroup(&m_RedoList);
}

template <typename Match>
void bxUndoController::Forget(Match match)
{
    // The property may be in the middle of its destruction (or gone, when a
    // whole object is forgotten): its values are freed without calling it.
    for (bxUndoList* list : {&m_UndoList, &m_RedoList}) {
        for (bxUndoPropertyList& group : *list) {
            auto& entries = group.entries;
            for (const bxUndoEntry& entry : entries)
                if (match(entry))
                    delete entry.value;
            // The match looks at owner or property only, so it can still judge entries whose value
            // was freed just above.
            entries.erase(std::remove_if(entries.begin(), entries.end(), match), entries.end());
        }
    }
    // The group being restored is walked by position: its entries are blanked.
    if (m_Replaying)
        for (bxUndoEntry& entry : m_Replaying->entries)
            if (entry.property && match(entry)) {
                delete entry.value;
                entry = bxUndoEntry{nullptr, nullptr, nullptr};
            }
}

void bxUndoController::ForgetObject(bxObjectWithProperties* object)
{
    // Compares the owner noted when the value was recorded; the property, which may be gone, is
    // not asked.
    Forget([object](const bxUndoEntry& entry) { return entry.owner == object; });
}

void bxUndoController::ForgetProperty(bxProperty* property)
{
    Forget([property](const bxUndoEntry& entry) { return entry.property == property; });
}
