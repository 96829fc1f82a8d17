// A pool that keeps its objects ordered by a list of property labels (the
// sort keys). Group markers remember where the objects that share the values
// of the first keys start, so that an insertion walks only its own group.
// Use AddSorted and RemoveSorted on it; after other changes call Resort.
#pragma once

#include "Object/Marker.h"
#include "Object/Pool.h"

#include <wx/arrstr.h>

class bxSortedPool : public bxPool {
public:
    // keys: comma-separated property labels, each trimmed.
    bxSortedPool(const wxString& keys, int capacity);
    ~bxSortedPool() override;

    // Destroys the markers, then clears as every pool does.
    void Clear(bool notify = true, bool deleteObjects = false, bool deselect = false) override;

    // Inserts the object at its place in the order (an earlier entry of it is
    // taken out first) and announces the new order (code -1) when notifying.
    // atLastPosition starts the search at the last insertion when that is
    // still in order. True when the object opened a new group of the first
    // key. Without sort keys it is Add. False when the pool is full.
    bool AddSorted(bxObjectWithProperties* object, bool notify = true, bool atLastPosition = false);
    // Removes the first entry of the object (announced, not deleted).
    void RemoveSorted(bxObjectWithProperties* object);
    // Sorts every object again, without notifications.
    void Resort();

    const wxArrayString& GetSortKeys() const { return m_SortKeys; }
    const bxMarkerList& GetMarkers() const { return m_Markers; }
    int GetLastPosition() const { return m_LastPosition; }

    // Order of two value texts: 1 when a sorts before b, -1 after, 0 equal
    // (numbers before texts and by value, then character by character with
    // a trailing run of digits compared by its number).
    static int CompareValues(const wxString& a, const wxString& b);
    // Order of two objects on the sort keys, in the same sense.
    int CompareObjects(const bxObjectWithProperties* a, const bxObjectWithProperties* b) const;

private:
    wxString KeyValue(const bxObjectWithProperties* object, size_t key) const;
    int CompareOnKey(const bxObjectWithProperties* a, const bxObjectWithProperties* b, size_t key) const;
    void ShiftMarkers(bxMarkerList& list, int position, const std::vector<bxMarker*>& path);
    // Creates the markers of the keys from `depth` on at the position, the
    // first one in `list`; appends them to path.
    void CreateMarkers(bxMarkerList& list, const bxObjectWithProperties* object, size_t depth, int position,
                       std::vector<bxMarker*>& path);
    // After the object at `position` went: markers behind it move up, and a
    // group that started there and holds nothing more (`now` is the object
    // at the position now) goes.
    void FixMarkersAfterRemoval(bxMarkerList& list, int position, const bxObjectWithProperties* now,
                                bool nowInParent);
    Node* NodeAt(int position) const;
    // Unlinks the first entry of the object and mends the markers.
    void TakeOut(bxObjectWithProperties* object, bool notify);

    wxArrayString m_SortKeys;
    bxMarkerList m_Markers;
    int m_LastPosition = 0;
};
