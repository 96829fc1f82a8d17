// The container in which the application keeps its model objects: an
// ordered list of objects with properties under a maximum number of entries.
// Every change is announced to the pool's listeners with bxEVT_POOL (the
// code below as the event's integer, the object concerned as client data);
// the pool answers selection queries and filtered queries (ObjectFilter.h).
//
// The pool does not own its objects by itself: it deletes an object only
// when Remove or Clear is asked to. It finds an object's entries through an
// index of its own, never by searching its list and never by looking at the
// object, so an object destroyed while still listed can still be unlinked.
#pragma once

#include "Object/ObjectFilter.h"
#include "Object/ObjectWithReference.h"
#include "Object/PointerIndex.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"

// Notification codes of bxEVT_POOL.
enum bxPoolCode {
    bxPOOL_ADDED = 6002,          // Add, Prepend: client data the object
    bxPOOL_REMOVED = 6003,        // Remove: client data the object
    bxPOOL_CHANGED = 6004,        // NotifyChanged: client data the object
    bxPOOL_CLEARED = 6005,        // Clear: client data null
    bxPOOL_UPDATE_ENDED = 6006,   // EndUpdate: client data null
    bxPOOL_UPDATE_BEGINS = 6007,  // BeginUpdate: client data null
    bxPOOL_ORDER_CHANGED = -1,    // sorted insertion: client data null
};

class bxPool : public bxObjectWithReference {
public:
    explicit bxPool(int capacity);
    ~bxPool() override;

    // Appends the object, first taking out any earlier entry of it unless
    // duplicates are kept. False, with nothing changed or sent, when the
    // pool already holds `capacity` entries.
    bool Add(bxObjectWithProperties* object, bool notify = true, bool keepDuplicates = false);
    // As Add, but the object becomes the first entry.
    bool Prepend(bxObjectWithProperties* object, bool notify = true, bool keepDuplicates = false);
    // Inserts right after the first entry of `existing` (appends when it is
    // absent or last). No capacity check, no notification.
    void InsertAfter(bxObjectWithProperties* existing, bxObjectWithProperties* object);
    // Unlinks the entries of the object from the front (only the first one
    // with firstOnly), announcing each; with deleteObject the object is then
    // deleted once. Nothing happens for an object that is not in the pool.
    void Remove(bxObjectWithProperties* object, bool notify = true, bool firstOnly = false,
                bool deleteObject = false);
    // Empties the pool, first deselecting each object when asked, deleting
    // them when asked; one bxPOOL_CLEARED afterwards when notifying.
    virtual void Clear(bool notify = true, bool deleteObjects = false, bool deselect = false);
    // True while the bxPOOL_CLEARED of a Clear that deleted its objects is
    // being sent: a listener that keeps objects of its own for the pool's
    // owner lets them go with the pool's objects, and keeps them otherwise.
    bool IsClearDeletingObjects() const { return m_ClearDeletesObjects; }
    void RemoveFirst();
    void RemoveLast();

    bool Contains(const bxObjectWithProperties* object) const;
    size_t GetCount() const { return m_Objects.GetCount(); }
    bool IsEmpty() const { return m_Objects.IsEmpty(); }
    int GetCapacity() const { return m_Capacity; }
    // The objects in pool order; change them only through the pool.
    const bxObjectWithPropertiesPool& GetObjects() const { return m_Objects; }
    bxObjectWithProperties* GetFirst() const;
    bxObjectWithProperties* GetLast() const;

    // The object after / before the given one; at the end the other end
    // with wrap, else null. Next of an absent object is null; Previous of an
    // absent object is the last one with wrap.
    bxObjectWithProperties* Next(const bxObjectWithProperties* object, bool wrap) const;
    bxObjectWithProperties* Previous(const bxObjectWithProperties* object, bool wrap) const;

    void BeginUpdate(bool post);
    void EndUpdate();
    void NotifyChanged(bxObjectWithProperties* object);

    // Registers (unregisters) the handler with every object of the pool.
    void AddEventHandlerToAll(wxEvtHandler* handler);
    void RemoveEventHandlerFromAll(wxEvtHandler* handler);

    void SelectAll(bool notify = true);
    void DeselectAll(bool notify = true);
    // Deselects the objects that are selected now.
    void DeselectSelected(bool notify = true);

    // Appends every object that passes the filter to the list; returns it.
    bxObjectWithPropertiesPool* GetFiltered(bxObjectWithPropertiesPool* list, const wxString& filter);
    // The index-th object (from 0) among those that pass, or null.
    bxObjectWithProperties* GetFilteredItem(int index, const wxString& filter);
    // Appends every selected object that passes the filter, in pool order.
    bxObjectWithPropertiesPool* GetSelected(bxObjectWithPropertiesPool* list, const wxString& filter = wxString());
    bxObjectWithProperties* GetFirstSelected(const wxString& filter = wxString());

    bxObjectFilter& GetFilter() { return *m_Filter; }

protected:
    using Node = bxObjectWithPropertiesPool::Node;

    // The list changes go through these, which keep the entry index.
    Node* LinkLast(bxObjectWithProperties* object);
    Node* LinkFirst(bxObjectWithProperties* object);
    Node* LinkAfter(Node* previous, bxObjectWithProperties* object);
    Node* LinkAt(size_t position, bxObjectWithProperties* object);
    // Inserts before the node (appends when it is null).
    Node* LinkBefore(Node* next, bxObjectWithProperties* object);
    void Unlink(Node* node);
    // The first entry of the object in pool order, or null.
    Node* FirstEntry(const bxObjectWithProperties* object) const;
    void UnlinkAllEntries(bxObjectWithProperties* object);

private:
    // Notes a node just linked; `appended` says it went to the end.
    Node* Indexed(Node* node, bool appended);
    // The object's first entry found by walking on from `from`.
    static Node* WalkToEntry(Node* from, const bxObjectWithProperties* object);

    bxObjectFilter* m_Filter;
    int m_Capacity;
    bxObjectWithPropertiesPool m_Objects;
    // Every object's first entry, so that the pool never searches its list.
    bxPointerIndex<Node*> m_FirstEntries;
    // How many entries beyond the first an object has (kept duplicates are
    // rare: only those objects are listed here).
    bxPointerIndex<uint32_t> m_FurtherEntries;
    bool m_ClearDeletesObjects = false;
};
