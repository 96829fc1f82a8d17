// A group marker of a sorted pool: the objects that share one value of one
// sort key form a group; the marker remembers the group's value, where the
// group starts in the pool and, in its children, the groups of the next key
// within it. A marker list owns its markers.
#pragma once

#include <wx/list.h>
#include <wx/string.h>

class bxMarker;

WX_DECLARE_LIST(bxMarker, bxMarkerList);

class bxMarker {
public:
    bxMarker(const wxString& value, int position, int depth);
    ~bxMarker() = default;
    bxMarker(const bxMarker&) = delete;
    bxMarker& operator=(const bxMarker&) = delete;

    wxString m_Value;        // the group's value of the sort key
    int m_Position;          // position of the group's first object in the pool
    int m_Depth;             // index of the sort key this marker groups by
    bxMarkerList m_Children; // the groups of the next key, owned
};
