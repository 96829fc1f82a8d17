// A property grid bound to objects with properties: it edits the properties
// of the objects that are selected. An object tied to a grid (the grid
// pointer it was given) adds itself when it is selected and removes itself
// when it is deselected. This part of the grid keeps the set of edited
// objects; building the items from the objects and writing edits back into
// them is the grid's own business.
#pragma once

#include "Object/Object.h"

#include <wx/propgrid/propgrid.h>
#include <wx/timer.h>

class bxObjectWithProperties;
class bxUndoController;

class bxPropertyGrid : public wxPropertyGrid {
public:
    // The id of the refresh timer.
    static constexpr int kRefreshTimerId = 6000;

    bxPropertyGrid();
    bxPropertyGrid(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxPG_DEFAULT_STYLE,
                   const wxString& name = wxASCII_STR(wxPropertyGridNameStr));
    ~bxPropertyGrid() override;

    // Starts editing the object (once): the grid listens to it and rebuilds.
    virtual void AddObject(bxObjectWithProperties* object);
    // Stops editing the object; with unregister the grid also stops listening
    // to it. False when the object was not edited.
    virtual bool RemoveObject(bxObjectWithProperties* object, bool unregister);

    // Clears the grid and forgets every edited object (without unregistering).
    void ClearObjects();
    // Appends the edited objects, in the order they were added.
    bxObjectList* GetObjects(bxObjectList* list) const;
    size_t GetObjectCount() const { return m_Objects.GetCount(); }

    bool IsRebuildNeeded() const { return m_RebuildNeeded; }
    bxUndoController* GetUndoController() const { return m_UndoController; }
    void SetUndoController(bxUndoController* controller) { m_UndoController = controller; }

private:
    void StartRefreshing();
    // An edited object is being destroyed: forget it without calling it.
    void OnObjectDestroyed(wxCommandEvent& event);
    bool Forget(const wxObject* object);

    bxObjectList m_Objects;
    bxUndoController* m_UndoController = nullptr;
    bool m_RebuildNeeded = true;
    bool m_ApplyingChange = false;
    int m_ViewStartX = 0;
    int m_ViewStartY = 0;
    wxPGProperty* m_ChangingItem = nullptr;
    bxObjectWithProperties* m_ChangingObject = nullptr;
    wxTimer m_RefreshTimer;
    wxString m_SavedEditableState;

    wxDECLARE_DYNAMIC_CLASS(bxPropertyGrid);
    wxDECLARE_EVENT_TABLE();
};
