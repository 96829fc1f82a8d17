/*
 * Keeps objects in key order by pairing the pool's flat list with a tree of markers, one level per
 * sort key; a marker holds a value text and the list position where its group starts. AddSorted
 * descends the tree to the deepest matching group, walks the list from there to the insertion
 * point, links the object, then shifts the old markers and creates the lacking ones. TakeOut
 * unlinks an entry and mends the tree, and Resort rebuilds both. Marker positions and
 * m_LastPosition are plain indexes, so they must be updated with each link or unlink.
 */
#include "Object/SortedPool.h"

#include "Object/NaturalCompare.h"

#include <algorithm>

bxSortedPool::bxSortedPool(const wxString& keys, int capacity) : bxPool(capacity)
{
    // The list owns its markers: deleting a node or clearing the list deletes the marker too.
    m_Markers.DeleteContents(true);
    if (keys.Strip(wxString::both).empty())
        return;
    wxString rest = keys;
    for (;;) {
        m_SortKeys.push_back(rest.BeforeFirst(',').Strip(wxString::both));
        if (!rest.Contains(","))
            break;
        rest = rest.AfterFirst(',');
    }
}

bxSortedPool::~bxSortedPool() = default;

void bxSortedPool::Clear(bool notify, bool deleteObjects, bool deselect)
{
    // Markers and last position index into the list, so they are reset before the base class
    // empties it and may notify listeners.
    m_Markers.Clear();
    m_LastPosition = 0;
    bxPool::Clear(notify, deleteObjects, deselect);
}

// The sign is turned so that 1 means a comes first. AddSorted tests for exactly 1, so the
// magnitude matters as well.
int bxSortedPool::CompareValues(const wxString& a, const wxString& b) { return -bxCompareNatural(a, b); }

wxString bxSortedPool::KeyValue(const bxObjectWithProperties* object, size_t key) const
{
    // Objects without the property all get the same text and so share one group.
    const bxProperty* property = object->GetProperty(m_SortKeys[key]);
    return property ? property->GetValueString() : wxString();
}

int bxSortedPool::CompareOnKey(const bxObjectWithProperties* a, const bxObjectWithProperties* b, size_t key) const
{
    const bxProperty* propertyA = a->GetProperty(m_SortKeys[key]);
    const bxProperty* propertyB = b->GetProperty(m_SortKeys[key]);
    // Numbers are compared by value only when both sides are numeric: 9 against 10 gives 1, so 9
    // comes first. A mixed pair is compared as text.
    if (propertyA && propertyB && propertyA->IsNumeric() && propertyB->IsNumeric()) {
        const double valueA = propertyA->GetDouble();
        const double valueB = propertyB->GetDouble();
        if (valueA == valueB)
            return 0;
        return valueA < valueB ? 1 : -1;
    }
    return CompareValues(propertyA ? propertyA->GetValueString() : wxString(),
                         propertyB ? propertyB->GetValueString() : wxString());
}

int bxSortedPool::CompareObjects(const bxObjectWithProperties* a, const bxObjectWithProperties* b) const
{
    for (size_t key = 0; key < m_SortKeys.size(); ++key)
        if (const int result = CompareOnKey(a, b, key))
            return result;
    return 0;
}

bxPool::Node* bxSortedPool::NodeAt(int position) const
{
    // A position equal to the count gives null, which LinkBefore takes as "append" and TakeOut as
    // "nothing follows".
    if (position < 0 || static_cast<size_t>(position) >= GetObjects().GetCount())
        return nullptr;
    return GetObjects().Item(position);
}

// Makes room for an object just linked at the position. A group on the path stays when it starts
// exactly there, because the new object becomes its first. With group A at 2 and its subgroup also
// at 2, a new object of A with a smaller second key goes in at 2: A stays, the old subgroup moves
// to 3.
void bxSortedPool::ShiftMarkers(bxMarkerList& list, int position, const std::vector<bxMarker*>& path)
{
    for (bxMarker* marker : list) {
        const bool onPath = std::find(path.begin(), path.end(), marker) != path.end();
        if (marker->m_Position > position || (marker->m_Position == position && !onPath))
            ++marker->m_Position;
        ShiftMarkers(marker->m_Children, position, path);
    }
}

// Runs after ShiftMarkers, when a sibling that started at this position has already moved one on,
// so the new marker lands before it. Each further key nests inside the marker just made.
void bxSortedPool::CreateMarkers(bxMarkerList& list, const bxObjectWithProperties* object, size_t depth,
                                 int position, std::vector<bxMarker*>& path)
{
    bxMarkerList* target = &list;
    for (size_t key = depth; key < m_SortKeys.size(); ++key) {
        auto* marker = new bxMarker(KeyValue(object, key), position, static_cast<int>(key));
        // Siblings stay in pool order: before the first that starts later.
        bxMarkerList::Node* next = target->GetFirst();
        while (next && next->GetData()->m_Position <= position)
            next = next->GetNext();
        if (next)
            target->Insert(next, marker);
        else
            target->Append(marker);
        path.push_back(marker);
        target = &marker->m_Children;
    }
}

bool bxSortedPool::AddSorted(bxObjectWithProperties* object, bool notify, bool atLastPosition)
{
    if (!object)
        return false;
    if (m_SortKeys.empty())
        return Add(object, notify, false);
    // Taking out earlier entries comes before the capacity check, so an object already in a full
    // pool can still be placed anew.
    while (Contains(object))
        TakeOut(object, false);
    if (static_cast<long long>(GetCount()) >= GetCapacity())
        return false;

    // The deepest group whose values the object shares.
    std::vector<bxMarker*> path;
    bxMarkerList* list = &m_Markers;
    for (size_t key = 0; key < m_SortKeys.size(); ++key) {
        const wxString value = KeyValue(object, key);
        bxMarker* match = nullptr;
        for (bxMarker* marker : *list)
            if (marker->m_Value == value) {
                match = marker;
                break;
            }
        if (!match)
            break;
        path.push_back(match);
        list = &match->m_Children;
    }
    const bool newTopGroup = path.empty();

    // Walk from the start of that group (or of the whole pool) to the first
    // object that sorts after the new one.
    int position = newTopGroup ? 0 : path.back()->m_Position;
    // The hint is used only if the new object does not sort before the one just ahead of the last
    // insertion. With a group starting at 10 and a last insertion at 40, object 39 is checked and
    // the walk then starts at 40.
    if (atLastPosition && m_LastPosition > position && m_LastPosition <= static_cast<int>(GetCount())) {
        Node* before = NodeAt(m_LastPosition - 1);
        if (before && CompareObjects(object, before->GetData()) != 1)
            position = m_LastPosition;
    }
    Node* node = NodeAt(position);
    if (newTopGroup) {
        // Jump from group to group: a new first-key value starts before the
        // first group whose first object sorts after it.
        position = static_cast<int>(GetCount());
        node = nullptr;
        for (bxMarker* marker : m_Markers) {
            Node* first = NodeAt(marker->m_Position);
            if (first && CompareObjects(object, first->GetData()) == 1) {
                position = marker->m_Position;
                node = first;
                break;
            }
        }
    } else {
        // Equal objects are passed, so a new one lands behind its equals: for values 1, 3, 3, 5,
        // another 3 starts at position 1 and stops at 3.
        while (node && CompareObjects(object, node->GetData()) != 1) {
            node = node->GetNext();
            ++position;
        }
    }
    LinkBefore(node, object);

    ShiftMarkers(m_Markers, position, path);
    CreateMarkers(*list, object, path.size(), position, path);
    m_LastPosition = position;
    if (notify)
        SendEvent(bxEVT_POOL, nullptr, bxPOOL_ORDER_CHANGED, wxString());
    return newTopGroup;
}

// Only a marker at the removed position can have lost its last object; it survives if the object
// now there belongs to the same group. nowInParent keeps equal values under different parents
// apart: with (A,1), (A,2), (B,2), removing position 1 deletes A's marker for 2 although (B,2)
// moved there, and B's markers go from 2 to 1.
void bxSortedPool::FixMarkersAfterRemoval(bxMarkerList& list, int position, const bxObjectWithProperties* now,
                                          bool nowInParent)
{
    bxMarkerList::Node* node = list.GetFirst();
    while (node) {
        // Fetched first, since DeleteNode may destroy the current node.
        bxMarkerList::Node* next = node->GetNext();
        bxMarker* marker = node->GetData();
        const bool nowInGroup =
            nowInParent && now && KeyValue(now, static_cast<size_t>(marker->m_Depth)) == marker->m_Value;
        if (marker->m_Position > position) {
            --marker->m_Position;
            FixMarkersAfterRemoval(marker->m_Children, position, nullptr, false);
        } else if (marker->m_Position == position && !nowInGroup) {
            list.DeleteNode(node);  // the group is empty now
        } else {
            FixMarkersAfterRemoval(marker->m_Children, position, now, nowInGroup);
        }
        node = next;
    }
}

void bxSortedPool::RemoveSorted(bxObjectWithProperties* object) { TakeOut(object, true); }

void bxSortedPool::TakeOut(bxObjectWithProperties* object, bool notify)
{
    Node* entry = FirstEntry(object);
    if (!entry)
        return;
    // The position has to be counted while the entry is still linked; the markers are mended
    // before the event goes out.
    int position = 0;
    for (Node* node = GetObjects().GetFirst(); node && node != entry; node = node->GetNext())
        ++position;
    Unlink(entry);
    Node* now = NodeAt(position);
    FixMarkersAfterRemoval(m_Markers, position, now ? now->GetData() : nullptr, true);
    if (m_LastPosition > position)
        --m_LastPosition;
    if (notify)
        SendEvent(bxEVT_POOL, object, bxPOOL_REMOVED, wxString());
}

void bxSortedPool::Resort()
{
    // The copy is needed because Clear empties the list; the objects themselves are not deleted.
    // Kept duplicates shrink to one entry, as AddSorted takes out the earlier one.
    const std::vector<bxObjectWithProperties*> objects(GetObjects().begin(), GetObjects().end());
    Clear(false, false, false);
    for (bxObjectWithProperties* object : objects)
        AddSorted(object, false);
}
