/*
 * Builds markers that delete their whole tree of child groups when destroyed.
 */
#include "Object/Marker.h"

#include <wx/listimpl.cpp>

WX_DEFINE_LIST(bxMarkerList);

bxMarker::bxMarker(const wxString& value, int position, int depth)
    : m_Value(value), m_Position(position), m_Depth(depth)
{
    m_Children.DeleteContents(true);
}
