// A property grid bound to objects with properties: it shows the properties
// of the objects being edited, writes every edit back into each of them
// (asking for confirmation where a property demands it), and keeps itself in
// step when the objects change elsewhere. Several objects can be edited at
// once: the grid then shows only the properties they share, and "<..>" where
// their values differ. An object tied to a grid (the grid pointer it was
// given) adds itself when it is selected and removes itself when it is
// deselected.
#pragma once

#include "Object/Object.h"

#include <wx/propgrid/propgrid.h>
#include <wx/timer.h>

#include <vector>

class bxObjectWithProperties;
class bxProperty;
class bxUndoController;

class bxPropertyGrid : public wxPropertyGrid {
public:
    // The id of the refresh timer.
    static constexpr int kRefreshTimerId = 6000;
    // How often the grid catches up with the objects, in milliseconds.
    static constexpr int kRefreshInterval = 100;

    bxPropertyGrid();
    bxPropertyGrid(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxPG_DEFAULT_STYLE,
                   const wxString& name = wxASCII_STR(wxPropertyGridNameStr));
    ~bxPropertyGrid() override;
    // Two-step creation after the default constructor.
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxPG_DEFAULT_STYLE,
                const wxString& name = wxASCII_STR(wxPropertyGridNameStr));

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

    // Builds the items from the edited objects now.
    void Rebuild();
    // Writes the value the user entered in the item into every edited object.
    void ApplyChange(wxPGProperty* item);
    // One tick of the refresh timer: rebuild when needed, otherwise take over
    // values that changed elsewhere.
    void RefreshTick();

private:
    void StartRefreshing();
    bxObjectWithProperties* ObjectAt(size_t index) const;
    std::vector<bxObjectWithProperties*> EditedObjects() const;
    bool IsEdited(const bxObjectWithProperties* object) const;
    // Forgets the object; the grid no longer needs to stop listening to it.
    bool Forget(const wxObject* object);
    void ForgetGridItems(bxObjectWithProperties* object);

    // --- Building ---
    void AddItemOf(bxProperty* property);
    // Another edited object shares the item's property: where its value
    // differs the item shows none. False when it lacks the property (the item
    // is then hidden or gone).
    bool MergeOtherObjects(wxPGProperty* item);
    void ApplyFlags(const bxProperty* property, wxPGProperty* item);

    // --- Applying a change ---
    // Asks once before anything changes; false when the user cancelled.
    bool ConfirmChange(const wxString& label, wxPGProperty* item);
    void ChangeOneObject(bxObjectWithProperties* object, bxProperty* property, bxProperty* previous,
                         wxPGProperty* item, const wxString& label, int runningNumber,
                         std::vector<bxUndoController*>& groupsBegun);

    // --- Refreshing values ---
    bool HasChangesFromElsewhere() const;
    void RefreshValues();
    void RefreshItem(wxPGProperty* item);

    // --- Events ---
    void OnGridChanged(wxPropertyGridEvent& event);
    void OnItemExpanded(wxPropertyGridEvent& event);
    void OnItemCollapsed(wxPropertyGridEvent& event);
    void OnItemRightClick(wxPropertyGridEvent& event);
    void OnObjectPropertyChanged(wxCommandEvent& event);
    // An edited object is being destroyed: forget it without calling it.
    void OnObjectDestroyed(wxCommandEvent& event);
    void OnRefreshTimer(wxTimerEvent& event);

    bxObjectList m_Objects;
    bxUndoController* m_UndoController = nullptr;
    bool m_RebuildNeeded = true;
    bool m_ApplyingChange = false;
    int m_ViewStartX = 0;
    int m_ViewStartY = 0;
    wxPGProperty* m_ChangingItem = nullptr;
    wxString m_ChangingLabel;  // the item is looked up again by it: a rebuild deletes items
    bxObjectWithProperties* m_ChangingObject = nullptr;
    wxTimer m_RefreshTimer;
    wxString m_SavedEditableState;

    wxDECLARE_DYNAMIC_CLASS(bxPropertyGrid);
    wxDECLARE_EVENT_TABLE();
};
