/*
 * Keeps an ordered list of objects and tells listeners about changes to it. Two indexes go with
 * the list: m_FirstEntries maps an object to its first node, and m_FurtherEntries counts its
 * additional nodes, so that finding an object needs no walk. Entries must therefore come and go
 * through the Link functions and Unlink, which keep list and indexes in step. Listeners may change
 * the pool while they are being told, so Remove, Clear and the selection methods look entries up
 * again before they use them.
 */
#include "Object/Pool.h"

#include <vector>

// The filter keeps the address of m_Objects, so it sees later changes to the pool by itself.
bxPool::bxPool(int capacity) : m_Filter(new bxObjectFilter(&m_Objects)), m_Capacity(capacity) {}

bxPool::~bxPool() { delete m_Filter; }

// --- Entry bookkeeping ---

bxPool::Node* bxPool::WalkToEntry(Node* from, const bxObjectWithProperties* object)
{
    for (Node* node = from; node; node = node->GetNext())
        if (node->GetData() == object)
            return node;
    return nullptr;
}

// Records a node that was just put into the list. An appended node cannot precede the known first
// entry; one put elsewhere may, so the first entry is then searched again from the front.
bxPool::Node* bxPool::Indexed(Node* node, bool appended)
{
    const bxObjectWithProperties* object = node->GetData();
    bool existed = false;
    // A reference into the index itself: assigning to it updates the entry. It stays valid only as
    // long as nothing is added to or erased from m_FirstEntries.
    Node*& first = m_FirstEntries.Get(object, &existed);
    if (!existed) {
        first = node;
        return node;
    }
    // A kept duplicate (rare).
    ++m_FurtherEntries.Get(object);
    if (!appended)
        first = WalkToEntry(m_Objects.GetFirst(), object);
    return node;
}

bxPool::Node* bxPool::LinkLast(bxObjectWithProperties* object) { return Indexed(m_Objects.Append(object), true); }

bxPool::Node* bxPool::LinkFirst(bxObjectWithProperties* object) { return Indexed(m_Objects.Insert(object), false); }

bxPool::Node* bxPool::LinkBefore(Node* next, bxObjectWithProperties* object)
{
    // wxList inserts before the node it is given.
    return next ? Indexed(m_Objects.Insert(next, object), false) : LinkLast(object);
}

bxPool::Node* bxPool::LinkAfter(Node* previous, bxObjectWithProperties* object)
{
    // A missing previous node, or one at the end, passes null on, which LinkBefore turns into an
    // append.
    return LinkBefore(previous ? previous->GetNext() : nullptr, object);
}

bxPool::Node* bxPool::LinkAt(size_t position, bxObjectWithProperties* object)
{
    if (position >= m_Objects.GetCount())
        return LinkLast(object);
    return Indexed(m_Objects.Insert(position, object), false);
}

void bxPool::Unlink(Node* node)
{
    const bxObjectWithProperties* object = node->GetData();
    // With the entries A, B, A the count for A is 1. Unlinking the first A brings it to 0 and
    // makes the second A the first entry; unlinking that one finds no count and erases A from
    // m_FirstEntries.
    uint32_t* further = m_FurtherEntries.Size() ? m_FurtherEntries.Find(object) : nullptr;
    if (!further) {
        m_FirstEntries.Erase(object);
    } else {
        if (--*further == 0)
            m_FurtherEntries.Erase(object);
        Node** first = m_FirstEntries.Find(object);
        // Nothing precedes the first entry, so the search can start behind it. It must run before
        // DeleteNode frees the node.
        if (first && *first == node)
            *first = WalkToEntry(node->GetNext(), object);
    }
    m_Objects.DeleteNode(node);
}

bxPool::Node* bxPool::FirstEntry(const bxObjectWithProperties* object) const
{
    Node* const* first = m_FirstEntries.Find(object);
    return first ? *first : nullptr;
}

void bxPool::UnlinkAllEntries(bxObjectWithProperties* object)
{
    while (Node* node = FirstEntry(object))
        Unlink(node);
}

// --- Changes ---

bool bxPool::Add(bxObjectWithProperties* object, bool notify, bool keepDuplicates)
{
    // Checked before old entries are taken out: a full pool refuses even an object it already
    // holds and leaves it in place.
    if (!object || static_cast<long long>(m_Objects.GetCount()) >= m_Capacity)
        return false;
    // An object added again moves to the end instead of being listed twice.
    if (!keepDuplicates)
        UnlinkAllEntries(object);
    LinkLast(object);
    if (notify)
        SendEvent(bxEVT_POOL, object, bxPOOL_ADDED, wxString());
    return true;
}

bool bxPool::Prepend(bxObjectWithProperties* object, bool notify, bool keepDuplicates)
{
    if (!object || static_cast<long long>(m_Objects.GetCount()) >= m_Capacity)
        return false;
    if (!keepDuplicates)
        UnlinkAllEntries(object);
    LinkFirst(object);
    if (notify)
        SendEvent(bxEVT_POOL, object, bxPOOL_ADDED, wxString());
    return true;
}

void bxPool::InsertAfter(bxObjectWithProperties* existing, bxObjectWithProperties* object)
{
    if (!object)
        return;
    // An existing object that is null or not in the pool turns this into an append. No event is
    // sent, and earlier entries of the object stay.
    Node* previous = existing ? FirstEntry(existing) : nullptr;
    if (previous)
        LinkAfter(previous, object);
    else
        LinkLast(object);
}

void bxPool::Remove(bxObjectWithProperties* object, bool notify, bool firstOnly, bool deleteObject)
{
    bool found = false;
    // Looked up afresh each time: a listener may change the pool meanwhile.
    while (Node* node = FirstEntry(object)) {
        found = true;
        // Unlinked before the event, so that a listener already sees the pool without this entry.
        // An object listed three times causes three events unless firstOnly is set.
        Unlink(node);
        if (notify)
            SendEvent(bxEVT_POOL, object, bxPOOL_REMOVED, wxString());
        if (firstOnly)
            break;
    }
    // Deletion waits until the events are sent, because they carry the pointer.
    if (found && deleteObject)
        delete object;
}

void bxPool::Clear(bool notify, bool deleteObjects, bool deselect)
{
    while (Node* node = m_Objects.GetFirst()) {
        bxObjectWithProperties* object = node->GetData();
        if (deselect)
            object->SetSelected(false, notify);
        // The deselection may have changed the pool.
        node = FirstEntry(object);
        if (node)
            Unlink(node);
        // An object is deleted only with its last entry: for A, B, A the first pass leaves A alive
        // and the third deletes it. One that the deselection took out of the pool is not deleted
        // here.
        if (deleteObjects && node && !Contains(object))
            delete object;
    }
    // One event stands for the whole clearing, also when the pool was empty. It comes after the
    // deletions and therefore carries no object.
    if (notify) {
        // A listener may clear the pool again: the outer clear's answer is
        // restored afterwards.
        const bool outer = m_ClearDeletesObjects;
        m_ClearDeletesObjects = deleteObjects;
        SendEvent(bxEVT_POOL, nullptr, bxPOOL_CLEARED, wxString());
        m_ClearDeletesObjects = outer;
    }
}

void bxPool::RemoveFirst()
{
    // Sends no event and does not delete the object; an empty pool is left as it is.
    if (Node* node = m_Objects.GetFirst())
        Unlink(node);
}

void bxPool::RemoveLast()
{
    if (Node* node = m_Objects.GetLast())
        Unlink(node);
}

// --- Queries ---

bool bxPool::Contains(const bxObjectWithProperties* object) const { return m_FirstEntries.Find(object) != nullptr; }

bxObjectWithProperties* bxPool::GetFirst() const
{
    return m_Objects.IsEmpty() ? nullptr : m_Objects.GetFirst()->GetData();
}

bxObjectWithProperties* bxPool::GetLast() const
{
    return m_Objects.IsEmpty() ? nullptr : m_Objects.GetLast()->GetData();
}

bxObjectWithProperties* bxPool::Next(const bxObjectWithProperties* object, bool wrap) const
{
    // Steps from the object's first entry. An object that is not in the pool gives null even with
    // wrap.
    const Node* node = FirstEntry(object);
    if (!node)
        return nullptr;
    if (node->GetNext())
        return node->GetNext()->GetData();
    return wrap ? GetFirst() : nullptr;
}

bxObjectWithProperties* bxPool::Previous(const bxObjectWithProperties* object, bool wrap) const
{
    const Node* node = FirstEntry(object);
    if (node && node->GetPrevious())
        return node->GetPrevious()->GetData();
    return wrap ? GetLast() : nullptr;
}

// --- Notifications ---

void bxPool::BeginUpdate(bool post)
{
    if (post)
        PostEvent(bxEVT_POOL, nullptr, bxPOOL_UPDATE_BEGINS, wxString());
    else
        SendEvent(bxEVT_POOL, nullptr, bxPOOL_UPDATE_BEGINS, wxString());
}

void bxPool::EndUpdate() { SendEvent(bxEVT_POOL, nullptr, bxPOOL_UPDATE_ENDED, wxString()); }

void bxPool::NotifyChanged(bxObjectWithProperties* object) { SendEvent(bxEVT_POOL, object, bxPOOL_CHANGED, wxString()); }

void bxPool::AddEventHandlerToAll(wxEvtHandler* handler)
{
    for (bxObjectWithProperties* object : m_Objects)
        object->AddEventHandler(handler);
}

void bxPool::RemoveEventHandlerFromAll(wxEvtHandler* handler)
{
    for (bxObjectWithProperties* object : m_Objects)
        object->RemoveEventHandler(handler);
}

// --- Selection ---

namespace {

// A snapshot, because selection notifications may change the pool.
std::vector<bxObjectWithProperties*> Snapshot(const bxObjectWithPropertiesPool& objects)
{
    return std::vector<bxObjectWithProperties*>(objects.begin(), objects.end());
}

}  // namespace

void bxPool::SelectAll(bool notify)
{
    // Contains compares the pointer without reading the object, so one that an earlier
    // notification removed and deleted is skipped.
    for (bxObjectWithProperties* object : Snapshot(m_Objects))
        if (Contains(object))
            object->SetSelected(true, notify);
}

void bxPool::DeselectAll(bool notify)
{
    for (bxObjectWithProperties* object : Snapshot(m_Objects))
        if (Contains(object))
            object->SetSelected(false, notify);
}

void bxPool::DeselectSelected(bool notify)
{
    // Collected before the first call, so that objects not selected at the start get no
    // SetSelected call.
    std::vector<bxObjectWithProperties*> selected;
    for (bxObjectWithProperties* object : m_Objects)
        if (object->IsSelected())
            selected.push_back(object);
    for (bxObjectWithProperties* object : selected)
        if (Contains(object))
            object->SetSelected(false, notify);
}

// --- Filtered queries ---

bxObjectWithPropertiesPool* bxPool::GetFiltered(bxObjectWithPropertiesPool* list, const wxString& filter)
{
    if (list)
        m_Filter->FilterInto(list, filter);
    return list;
}

bxObjectWithProperties* bxPool::GetFilteredItem(int index, const wxString& filter)
{
    if (index < 0)
        return nullptr;
    bxObjectWithPropertiesPool* passing = m_Filter->Filter(filter);
    // The index counts passing objects, not pool entries: with two passing, 0 and 1 are valid and
    // 2 gives null.
    if (static_cast<size_t>(index) >= passing->GetCount())
        return nullptr;
    return passing->Item(index)->GetData();
}

bxObjectWithPropertiesPool* bxPool::GetSelected(bxObjectWithPropertiesPool* list, const wxString& filter)
{
    if (!list)
        return list;
    // Unlike GetFiltered, this leaves the entries already in the list untested and only appends.
    for (bxObjectWithProperties* object : *m_Filter->Filter(filter))
        if (object->IsSelected())
            list->Append(object);
    return list;
}

bxObjectWithProperties* bxPool::GetFirstSelected(const wxString& filter)
{
    // Searches the filter's own result list, which the next filtered query overwrites.
    for (bxObjectWithProperties* object : *m_Filter->Filter(filter))
        if (object->IsSelected())
            return object;
    return nullptr;
}
