// The model object of the property framework: an object that carries an
// ordered list of typed properties, grouped into categories, which list
// views show as rows and columns, the pool filter searches, a property grid
// edits, and which can be written to and read from XML and binary records.
// It also carries a selection state; selecting hands the object to its
// property grid and notifies its listeners.
#pragma once

#include "Object/ObjectWithReference.h"
#include "PropertyGridBaseClasses/Property.h"

#include <wx/arrstr.h>
#include <wx/list.h>

#include <cstdint>
#include <vector>

class bxObjectWithProperties;
class bxPropertyGrid;
class bxUndoController;
class bxValueRecordWriter;
class wxListItem;
class wxMenu;
class wxPGChoices;
class wxWindow;
class wxXmlNode;

// SetSelected selected the object (client data null, code -1).
wxDECLARE_EVENT(bxEVT_OBJECT_SELECTED, wxCommandEvent);
// SetSelected deselected the object (client data null, code -1).
wxDECLARE_EVENT(bxEVT_OBJECT_DESELECTED, wxCommandEvent);
// A property of the object changed: client data is the property grid that
// made the change (null for a change from elsewhere), the code the
// property's change number or -1.
wxDECLARE_EVENT(bxEVT_PROPERTY_CHANGED, wxCommandEvent);

// A non-owning list of objects with properties, in insertion order.
WX_DECLARE_LIST(bxObjectWithProperties, bxObjectWithPropertiesPool);

// What SaveToBinary writes.
enum class bxBinaryMode {
    All,        // every value
    Structure,  // the categories only, each with an empty list
    Listed,     // only the properties of a given list
};

class bxObjectWithProperties : public bxObjectWithReference {
public:
    explicit bxObjectWithProperties(bxPropertyGrid* grid = nullptr);
    ~bxObjectWithProperties() override;

    // For bxEVT_PROPERTY_CHANGED first notes a pending change and its source
    // (the event's client data); then notifies as every object does.
    void SendEvent(wxEventType type, void* clientData, int code, const wxString& text) override;

    // --- The virtual interface of objects with properties ---

    // Takes every value (by label) and the flags of another object's properties.
    virtual void CopyValuesFrom(bxObjectWithProperties* other);
    // A new default object of the same kind.
    virtual bxObjectWithProperties* CreateObject();
    // Writes the object as a child element of parent: one element per
    // category, holding one attribute per property. Returns the new element.
    virtual wxXmlNode* SaveToXml(wxXmlNode* parent);
    virtual void OnSavedToXml(wxXmlNode* element);
    // Reads the values from the object's element.
    virtual void LoadFromXml(wxXmlNode* element);
    virtual void OnLoadedFromXml(wxXmlNode* element);
    // The display text of the property with the label (the part before the
    // first "."), or the empty text.
    virtual wxString GetPropertyValueString(const wxString& label) const;
    // Fills one list cell: the text of the property with the label.
    virtual void GetListItem(const wxString& label, wxListItem& item) const;
    // Selects or deselects; notifies when asked. The third argument (the
    // control key of the list that asks) is not used here.
    virtual void SetSelected(bool selected, bool notify = true, bool extend = false);
    // The filter list lets the first selected object add to its context menu...
    virtual void AddContextMenuItems(wxMenu* menu);
    // Extension point for subclasses; the framework never calls it.
    virtual void OnExtensionHook(wxObject* argument);
    // ...and passes it the menu commands it does not handle itself.
    virtual void OnContextMenuCommand(wxCommandEvent& event, wxWindow* filterList);
    // Called by the choice properties before they use their choices, so that
    // the owner can fill them.
    virtual void UpdateChoices(bxProperty* property, wxPGChoices& choices);
    // Called by the property grid after a change of a property with
    // bxPROP_NOTIFY_OWNER.
    virtual void OnPropertyChanged(const wxString& label);
    // Extension points for subclasses; the framework never calls them.
    virtual void OnGridExtensionHook(wxObject* argument);
    virtual void OnGridExtensionHook2(wxObject* argument);
    // The user activated the object's row in a list.
    virtual void OnActivated();
    // The display text of the property of list column `column`; empty beyond
    // the columns.
    virtual wxString GetColumnValue(int column) const;
    // Queries that subclasses may answer; the defaults answer "nothing".
    virtual int QueryColumn(int column) const;                                  // -1
    virtual int QueryInteger(int first, int second, int third, int byDefault) const;  // byDefault
    virtual wxArrayString QueryTexts() const;                                   // empty
    virtual wxString QueryText() const;                                         // empty
    virtual wxString QueryText2() const;                                        // empty
    virtual wxString QueryText3() const;                                        // empty
    virtual int QueryValue(int argument) const;                                 // 0
    // Called by SetSelected before the events.
    virtual void OnSelected(bool selected);

    // --- Properties ---

    // Registers a property (in display order, categories included): sets its
    // label (category + display name), index and XML element name, and
    // replaces an earlier property with the same label.
    void AddProperty(bxProperty* property);
    // The first property with this label; a property with children also
    // answers for the labels of its children.
    bxProperty* GetProperty(const wxString& label) const;
    bxProperty* GetPropertyByName(const wxString& displayName) const;
    // With null: the object's own list, to be read only (properties come
    // in through AddProperty). Otherwise fills the given list.
    bxPropertyList* GetProperties(bxPropertyList* list = nullptr);
    bxPropertyList* GetColumnProperties(bxPropertyList* list) const;
    // Display names and labels of the list-column properties, cached on first use.
    const wxArrayString& GetColumnTitles() const;
    const wxArrayString& GetColumnLabels() const;
    // GetValueAsString(0) of the property with the label, or the empty text.
    wxString GetValueText(const wxString& label) const;
    // Clears every property's changed flag; true when any was set.
    bool ClearChanged();
    bxProperty* GetPropertyByChangeNumber(int number) const;
    // A property of this object took a new label (SetLabel calls it).
    void OnPropertyRelabelled(const bxProperty* property);
    // The property with the label, but only when it is marked changed.
    bxProperty* GetChangedProperty(const wxString& label) const;

    // --- Binary form: one record per category (index = the category's
    // index) holding one record per property (index = its index within the
    // category), closed by 0x00. ---
    // False when a record could not be written (no room, text too long);
    // the rest is still written.
    bool SaveToBinary(bxValueRecordWriter& writer, bxBinaryMode mode = bxBinaryMode::All,
                      const bxPropertyList* listed = nullptr);
    std::vector<uint8_t> SaveToBinary(bxBinaryMode mode = bxBinaryMode::All,
                                      const bxPropertyList* listed = nullptr);
    // False when a property refused its record (it keeps its value; the
    // others are still read).
    bool LoadFromBinary(const uint8_t* data, size_t size);

    // --- State ---
    bool IsSelected() const { return m_Selected; }
    void SetChangeSource(void* source, bool pending);
    void* GetChangeSource() const { return m_ChangeSource; }
    bool IsChangePending() const { return m_ChangePending; }
    bxPropertyGrid* GetPropertyGrid() const { return m_PropertyGrid; }
    void SetPropertyGrid(bxPropertyGrid* grid) { m_PropertyGrid = grid; }
    bxUndoController* GetUndoController() const { return m_UndoController; }
    void SetUndoController(bxUndoController* controller) { m_UndoController = controller; }
    const wxString& GetXmlElementName() const { return m_XmlElementName; }
    void SetXmlElementName(const wxString& name) { m_XmlElementName = name; }

private:
    // Each registered property beside the hash of its label, in list order:
    // a lookup by label reads this short array instead of walking the list
    // through every property and its label text (a filter over a long pool
    // does that lookup several times per object).
    struct LabelEntry {
        bxProperty* property;
        size_t labelHash;
        bool hasChildren;
    };

    static size_t LabelHash(const wxString& label);
    void FillColumnCache() const;
    bool WriteCategory(bxValueRecordWriter& writer, bxPropertyList::Node* categoryNode,
                       bxBinaryMode mode, const bxPropertyList* listed);
    bool ReadCategory(bxPropertyList::Node* categoryNode, const uint8_t* payload, size_t length);

    bxPropertyList* m_Properties;
    std::vector<LabelEntry> m_LabelIndex;
    wxString m_CurrentCategory;     // blanks made "_": the prefix of labels
    wxString m_CurrentCategoryXml;  // the XML-safe form: the element of the category
    wxString m_XmlElementName;
    bool m_Selected = false;
    bool m_ChangePending = false;
    void* m_ChangeSource = nullptr;
    bxPropertyGrid* m_PropertyGrid;
    bxUndoController* m_UndoController = nullptr;
    mutable wxArrayString m_ColumnTitles;
    mutable wxArrayString m_ColumnLabels;
    int m_CategoryCount = 0;
    int m_PropertyCountInCategory = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(bxObjectWithProperties);
};
