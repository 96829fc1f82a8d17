#include "PropertyGridBaseClasses/PropertyGrid.h"

#include "PropertyGridBaseClasses/ObjectWithProperties.h"

wxIMPLEMENT_DYNAMIC_CLASS(bxPropertyGrid, wxPropertyGrid);

wxBEGIN_EVENT_TABLE(bxPropertyGrid, wxPropertyGrid)
    EVT_COMMAND(wxID_ANY, bxEVT_OBJECT_DESTROYED, bxPropertyGrid::OnObjectDestroyed)
wxEND_EVENT_TABLE()

bxPropertyGrid::bxPropertyGrid() : m_RefreshTimer(this, kRefreshTimerId) {}

bxPropertyGrid::bxPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                               long style, const wxString& name)
    : wxPropertyGrid(parent, id, position, size, style | wxFULL_REPAINT_ON_RESIZE, name),
      m_RefreshTimer(this, kRefreshTimerId)
{
    wxPGCell unspecified;
    unspecified.SetText("<..>");
    SetUnspecifiedValueAppearance(unspecified);
    SetExtraStyle(wxPG_EX_HELP_AS_TOOLTIPS);
    SetWindowStyle(wxPG_NO_INTERNAL_BORDER);
    StartRefreshing();
}

bxPropertyGrid::~bxPropertyGrid()
{
    m_RefreshTimer.Stop();
    // The objects must not notify a grid that is gone.
    for (bxObject* object : m_Objects)
        static_cast<bxObjectWithProperties*>(object)->RemoveEventHandler(this);
}

void bxPropertyGrid::StartRefreshing() { m_RefreshTimer.Start(100); }

void bxPropertyGrid::AddObject(bxObjectWithProperties* object)
{
    if (!object || m_Objects.Member(object))
        return;
    object->AddEventHandler(this);
    m_Objects.Append(object);
    m_RebuildNeeded = true;
}

bool bxPropertyGrid::RemoveObject(bxObjectWithProperties* object, bool unregister)
{
    if (!object)
        return false;
    if (unregister)
        object->RemoveEventHandler(this);
    return Forget(object);
}

bool bxPropertyGrid::Forget(const wxObject* object)
{
    for (bxObjectList::Node* node = m_Objects.GetFirst(); node; node = node->GetNext()) {
        if (static_cast<const wxObject*>(node->GetData()) == object) {
            m_Objects.DeleteNode(node);
            m_RebuildNeeded = true;
            return true;
        }
    }
    return false;
}

void bxPropertyGrid::ClearObjects()
{
    Clear();
    m_Objects.Clear();
}

bxObjectList* bxPropertyGrid::GetObjects(bxObjectList* list) const
{
    if (list)
        for (bxObject* object : m_Objects)
            list->Append(object);
    return list;
}

void bxPropertyGrid::OnObjectDestroyed(wxCommandEvent& event) { Forget(event.GetEventObject()); }
