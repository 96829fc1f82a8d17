// A panel that shows a pool of objects with properties as a filtered,
// sortable table: a filter field on top and a list control below. The
// columns come from a prototype object; there is one row per pool object
// that passes the filter. The panel listens to the pool and to every object
// in it (shown or filtered out), so rows follow additions, removals,
// changes and selection, and
// row selection goes back to the objects. Context menus remove objects and
// choose the shown columns.
#pragma once

#include "Lists/BaseListPropertyGrid.h"
#include "Lists/FilterComboCtrl.h"
#include "Lists/RemovedObjects.h"

#include <wx/arrstr.h>
#include <wx/font.h>
#include <wx/hashmap.h>
#include <wx/panel.h>

#include <unordered_map>
#include <unordered_set>

class bxPool;
class bxPropertyGrid;
class wxContextMenuEvent;
class wxImageList;
class wxMenu;

class bxFilterList : public wxPanel {
public:
    enum {
        ID_LIST = 6000,
        ID_FILTER_FIELD = 6001,
        ID_MENU_NOTHING = 6002,
        ID_MENU_REMOVE = 6003,
        ID_MENU_COLUMN_FIRST = 6200,  // + the index of an available column
    };

    static const wxColour kBackground;
    static const wxColour kText;

    // The pool is shown, not owned. The last argument is not used.
    bxFilterList(wxWindow* parent, wxWindowID id, bxPool* pool, bxPropertyGrid* grid, const wxString& name,
                 const wxString& baseFilter = wxString(), int unused = 0);
    ~bxFilterList() override;

    // Shows one column per list-column property of the prototype (which is
    // only read) and offers them in the column chooser.
    void SetColumnsFromObject(bxObjectWithProperties* prototype);
    // Appends a column; width -1 fits the title.
    void AddListColumn(const wxString& title, int width, const wxString& label, int format = wxLIST_FORMAT_LEFT);
    void RemoveListColumn(int index);

    // Rows anew from the pool through the filter, in ascending order of the
    // last sort column.
    void RebuildRows();
    virtual void AddRow(bxObjectWithProperties* object);
    // Shows the object's values in the row (the first cell at once, the
    // others by the time the row is shown or read).
    void UpdateRow(long row);
    void TryAddRow(bxObjectWithProperties* object);
    bool PassesFilter(bxObjectWithProperties* object);
    // Takes the objects of the selected rows out of the pool.
    void RemoveSelected();

    // The menus, built but not shown: "Remove" (and the first selected
    // object's own items), and one check item per available column. A
    // subclass may add entries of its own to the context menu.
    virtual wxMenu* CreateContextMenu();
    wxMenu* CreateColumnMenu();

    bxFilterComboCtrl* GetFilterField() const { return m_FilterField; }
    bxBaseListPropertyGrid* GetListCtrl() const { return m_List; }
    bxPool* GetPool() const { return m_Pool; }
    const wxArrayString& GetAvailableTitles() const { return m_AvailableTitles; }
    const wxArrayString& GetAvailableLabels() const { return m_AvailableLabels; }
    const wxArrayString& GetShownTitles() const { return m_ShownTitles; }
    const wxArrayString& GetShownLabels() const { return m_ShownLabels; }
    wxImageList* GetRowImages() const { return m_RowImages; }
    const bxRemovedObjects& GetRemovedObjects() const { return m_Removed; }
    bool IsListening(const bxObjectWithProperties* object) const;

private:
    void BuildChildren(bxPropertyGrid* grid, const wxString& baseFilter);
    int MeasureText(const wxString& text) const;
    void FillCell(long row, int column, bxObjectWithProperties* object);
    // The cells after the first, which the list asks for when it shows or
    // reads the row.
    void FillCells(long row);
    void Listen(bxObjectWithProperties* object);
    void StopListening(bxObjectWithProperties* object);
    bool HasRow(const bxObjectWithProperties* object) const;
    // Every row deletion goes through these, which keep the row counts.
    void DeleteRow(long row);
    void DeleteRowsOf(const void* object);
    void DeleteAllRows();

    void OnContextMenu(wxContextMenuEvent& event);
    void OnObjectChanged(wxCommandEvent& event);
    void OnObjectSelected(wxCommandEvent& event);
    void OnObjectDeselected(wxCommandEvent& event);
    void OnFilterChanged(wxCommandEvent& event);
    void OnPoolChanged(wxCommandEvent& event);
    void OnObjectDestroyed(wxCommandEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnColumnChooser(wxListEvent& event);
    void OnRowSelected(wxListEvent& event);
    void OnPoolCleared();
    void ToggleColumn(size_t available);
    bool PoolMixesDescriptions();

    bxFilterComboCtrl* m_FilterField = nullptr;
    bxBaseListPropertyGrid* m_List = nullptr;
    bxPool* m_Pool;
    wxArrayString m_AvailableTitles;
    wxArrayString m_AvailableLabels;
    wxArrayString m_ShownTitles;
    wxArrayString m_ShownLabels;
    wxImageList* m_RowImages = nullptr;
    bool m_ColumnChooserShown = false;

    // The objects this panel registered with (each until it leaves the pool
    // or is destroyed), and how many rows show each of them.
    std::unordered_set<bxObjectWithProperties*> m_Listened;
    std::unordered_map<const void*, int> m_RowCounts;
    bxObjectWithPropertiesPool m_Filtered;
    bxRemovedObjects m_Removed;
    // Whether the pool holds objects of more than one description, as last
    // worked out, and the pool's size then (-1: to be worked out again).
    bool m_DescriptionsMixed = false;
    long m_DescriptionsCountedAt = -1;
    // The widths of the texts measured for the first column, and the font
    // they were measured in.
    mutable std::unordered_map<wxString, int, wxStringHash, wxStringEqual> m_TextWidths;
    mutable wxFont m_MeasuredFont;

    wxDECLARE_EVENT_TABLE();
};
