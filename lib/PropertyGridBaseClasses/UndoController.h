// Records the values that edits replace, in groups (one group per user
// change across all edited objects), so that a whole edit can be undone and
// redone. Each list keeps at most 30 groups, newest first.
#pragma once

#include <wx/object.h>

#include <deque>
#include <vector>

class bxObjectWithProperties;
class bxProperty;
class bxUndoValue;

struct bxUndoEntry {
    bxProperty* property;
    bxObjectWithProperties* owner;  // noted when recorded: the property may be gone when it is forgotten
    bxUndoValue* value;
};

// One group: the entries of one user change.
struct bxUndoPropertyList {
    std::vector<bxUndoEntry> entries;
};

// Groups, newest first.
using bxUndoList = std::deque<bxUndoPropertyList>;

class bxUndoController : public wxObject {
public:
    static constexpr size_t kMaxGroups = 30;

    bxUndoController() = default;
    ~bxUndoController() override;
    bxUndoController(const bxUndoController&) = delete;
    bxUndoController& operator=(const bxUndoController&) = delete;

    // Put a new empty group at the front; the oldest groups beyond 30 go.
    void BeginUndoGroup();
    void BeginRedoGroup();
    // Adds the value to the newest group; a null value is ignored; the value
    // is freed at once when there is no group or the property is not undoable.
    void RecordUndo(bxProperty* property, bxUndoValue* value);
    void RecordRedo(bxProperty* property, bxUndoValue* value);
    // Restores the newest group (recording the values it replaces for Redo)
    // and notifies each owner with bxEVT_PROPERTY_CHANGED.
    void Undo();
    void Redo();

    void DiscardNewestGroup(bxUndoList* list = nullptr);
    void DiscardOldestGroup(bxUndoList* list);
    void Clear();
    // Frees and removes every entry of the object's properties / of one property.
    void ForgetObject(bxObjectWithProperties* object);
    void ForgetProperty(bxProperty* property);

    const bxUndoList& GetUndoList() const { return m_UndoList; }
    const bxUndoList& GetRedoList() const { return m_RedoList; }
    bool CanUndo() const { return !m_UndoList.empty(); }
    bool CanRedo() const { return !m_RedoList.empty(); }

private:
    static void BeginGroup(bxUndoList& list);
    static void Record(bxUndoList& list, bxProperty* property, bxUndoValue* value);
    static void FreeGroup(bxUndoPropertyList& group);
    static void Trim(bxUndoList& list);
    // Takes the newest group of `from`, restores it and records the replaced
    // values into a new group of `to`.
    void Replay(bxUndoList& from, bxUndoList& to, bool redo);
    template <typename Match>
    void Forget(Match match);

    bxUndoList m_UndoList;
    bxUndoList m_RedoList;
    // The group being restored: a listener of its notifications may destroy
    // objects whose entries it still holds.
    bxUndoPropertyList* m_Replaying = nullptr;
};
