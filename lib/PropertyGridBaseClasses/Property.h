// One named, typed value of an object with properties: the abstract base of
// every typed property. It carries what all types share (display name,
// unique label, owner, flags, XML names, change bookkeeping, confirmation
// text) and the virtual interface through which the owner, the property
// grid, the list views, the undo controller and the pool filter handle any
// property without knowing its type.
#pragma once

#include "Object/Object.h"

#include <wx/colour.h>
#include <wx/list.h>
#include <wx/string.h>
#include <wx/variant.h>

#include <cstddef>
#include <cstdint>

class bxObjectWithProperties;
class bxValueRecordWriter;
class wxPGProperty;
class wxPropertyGrid;
class wxXmlNode;

// Flag bits of a property.
enum bxPropertyFlags : uint32_t {
    bxPROP_DISABLED = 0x01,          // greyed in the property grid, not editable
    bxPROP_HIDDEN = 0x02,            // hidden in the property grid, with its children
    bxPROP_PASSWORD = 0x04,          // shown masked in the property grid
    bxPROP_UNIQUE = 0x08,            // unique among the objects of the owner's pool (integer types)
    bxPROP_NO_XML = 0x10,            // neither written to nor read from the owner's XML form
    bxPROP_LIST_COLUMN = 0x40,       // shown as a list column
    bxPROP_CONFIRM = 0x100,          // a change in the grid must be confirmed by the user
    bxPROP_NOTIFY_OWNER = 0x200,     // the grid calls the owner's OnPropertyChanged after a change
    bxPROP_NO_UNDO = 0x400,          // changes are not recorded by the undo controller
    bxPROP_CONTINUE_NUMBERING = 0x800,  // multi-object change numbers on from the previous object
    bxPROP_NO_BINARY = 0x1000,       // left out of the owner's binary form
};

// The opaque copy of a value that the undo controller keeps. Deleting it
// frees what it holds, so a copy can be freed after its property is gone.
class bxUndoValue {
public:
    virtual ~bxUndoValue() = default;
};

template <typename T>
class bxUndoValueOf : public bxUndoValue {
public:
    explicit bxUndoValueOf(const T& value) : value(value) {}
    T value;
};

class bxProperty : public bxObject {
public:
    explicit bxProperty(bxObjectWithProperties* owner = nullptr);
    ~bxProperty() override;

    bxProperty(const bxProperty&) = delete;

    // Called by every typed constructor: name, owner, label (the name when
    // the label is wxPG_LABEL), flags, and the XML attribute name.
    void Init(bxObjectWithProperties* owner, const wxString& name, const wxString& label, uint32_t flags);

    // --- The virtual interface, in slot order after wxObject's ---

    // Creates the grid item of the matching toolkit type, appends it when a
    // grid is given and returns it; null for a property without an item.
    virtual wxPGProperty* AddPropertyToPropertyGrid(wxPropertyGrid* grid);
    // Adds this property's value to the owner's XML element.
    virtual void SaveToXml(wxXmlNode* element) = 0;
    // Reads the value from the owner's element (or its child named by the XML
    // element name); false when the child or the value is missing.
    virtual bool LoadFromXml(wxXmlNode* element);
    // Reads the value from the attribute named by the XML attribute name;
    // true when the text was not empty.
    virtual bool ReadXmlAttribute(wxXmlNode* element);
    // Takes the value the user entered in the grid item; previous is the same
    // property of the object handled just before in a multi-object change.
    // True when the stored value differs from what the item shows.
    virtual bool SetValueFromGrid(wxPGProperty* item, bxProperty* previous) = 0;
    // A heap copy of the value for the undo controller (null: no undo).
    virtual bxUndoValue* CreateUndoValue();
    // Makes the copy the current value without touching the changed flag.
    virtual void RestoreUndoValue(bxUndoValue* value);
    virtual void DeleteUndoValue(bxUndoValue* value);
    virtual void SetValue(const wxVariant& value) = 0;
    // Several objects edited at once: makes the item unspecified when this
    // value differs from the one it shows.
    virtual void MergeIntoGrid(wxPGProperty* item) = 0;
    virtual wxString GetValueAsString(int argFlags) const = 0;
    // The display text used in list columns and confirmations.
    virtual wxString GetValueString() const;
    virtual bool IsCategory() const;
    // -1, 0 or 1 comparing this value with another property of the same type.
    virtual int Compare(bxProperty* other) = 0;
    virtual wxString GetChangeConfirmation(wxPGProperty* item);
    virtual void UpdateXmlAttributeName(const wxString& unused = wxString());
    // The grid asks whether a change may proceed; always true here.
    virtual bool AllowChange(wxPropertyGrid* grid, wxPGProperty* item, const wxVariant& newValue);
    virtual int GetSubIndex() const;
    virtual int GetSubIndex(int changeNumber) const;
    virtual int32_t GetRawValue() const;
    virtual int32_t GetRawValue(int index) const;
    virtual wxVariant GetVariant() const = 0;
    virtual void SetExpanded(bool expanded, const wxString& unused = wxString());
    virtual bool IsNumeric() const;
    virtual double GetDouble() const;
    // Whether the property answers to more than one change number (multi-value types).
    virtual bool HasSeveralChangeNumbers() const;
    virtual bool HasChangeNumber(int number) const;
    // The child position a change number stands for (multi-value types); 0 here.
    virtual int GetChildForChangeNumber(int number) const;
    virtual void OnRightClick(wxPropertyGrid* grid, const wxString& label);
    // Writes the value record of this property (tag = the index); false when
    // the writer could not place it.
    virtual bool WriteBinary(bxValueRecordWriter& writer);
    // Takes the value of this property's record; false when the property
    // refused it (the value then stays as it was).
    virtual bool ReadBinary(const uint8_t* payload, size_t length);
    virtual bool EqualsBinary(const uint8_t* payload, size_t length);
    virtual bool HasIndex(int index) const;
    // Multi-value types hold children that label lookups also find.
    virtual bool HasChild(const wxString& label) const;
    // Multi-value types copy their whole value from another of their kind.
    virtual void CopyValueFrom(bxProperty* other);

    // --- Accessors ---
    const wxString& GetLabel() const { return m_Label; }
    // Tells the owner, which finds its properties by label.
    void SetLabel(const wxString& label);
    const wxString& GetName() const { return m_Name; }
    void SetName(const wxString& name) { m_Name = name; }
    // The display name as written in the sources, before translation; empty
    // when the name was not translated. Filters written in English name the
    // property's column by it in every language.
    const wxString& GetUntranslatedName() const { return m_UntranslatedName; }
    void SetUntranslatedName(const wxString& name) { m_UntranslatedName = name; }
    bxObjectWithProperties* GetOwner() const { return m_Owner; }
    void SetOwner(bxObjectWithProperties* owner) { m_Owner = owner; }
    const wxString& GetXmlElementName() const { return m_XmlElementName; }
    void SetXmlElementName(const wxString& name) { m_XmlElementName = name; }
    const wxString& GetXmlAttributeName() const { return m_XmlAttributeName; }

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }

    bool IsChanged() const { return m_Changed; }
    void SetChanged(bool changed) { m_Changed = changed; }
    int GetChangeNumber() const { return m_ChangeNumber; }
    void SetChangeNumber(int number) { m_ChangeNumber = number; }
    int GetIndex() const { return m_Index; }
    void SetIndex(int index) { m_Index = index; }
    int GetRunningNumber() const { return m_RunningNumber; }
    void SetRunningNumber(int number) { m_RunningNumber = number; }
    int GetStep() const { return m_Step; }
    void SetStep(int step) { m_Step = step; }
    void SetSubIndex(int subIndex) { m_SubIndex = subIndex; }
    bool HasChildren() const { return m_HasChildren; }
    bool IsExpanded() const { return m_Expanded; }

    const wxString& GetConfirmationText() const { return m_ConfirmationText; }
    void SetConfirmationText(const wxString& text) { m_ConfirmationText = text; }

    wxPGProperty* GetGridProperty() const { return m_GridProperty; }
    void SetGridProperty(wxPGProperty* item) { m_GridProperty = item; }

    // Colours for the grid display; each remembers that it was set.
    void SetBackgroundColour(const wxColour& colour);
    void SetTextColour(const wxColour& colour);
    const wxColour& GetBackgroundColour() const { return m_BackgroundColour; }
    const wxColour& GetTextColour() const { return m_TextColour; }
    bool HasBackgroundColour() const { return m_HasBackgroundColour; }
    bool HasTextColour() const { return m_HasTextColour; }

    // The XML form of a display name: blanks become "_", and the characters
    // that XML names cannot hold ( & ' " < > ( ) ) are dropped.
    static wxString MakeXmlName(const wxString& displayName);

protected:
    // Copies name, label and flags (typed assignment operators use it).
    void AssignBase(const bxProperty& other);
    // Marks the property changed when the condition holds.
    void MarkChangedIf(bool differs)
    {
        if (differs)
            m_Changed = true;
    }

    bool m_HasChildren = false;

private:
    uint32_t m_Flags = 0;
    wxString m_Label;
    wxString m_Name;
    wxString m_UntranslatedName;
    bxObjectWithProperties* m_Owner = nullptr;
    wxString m_XmlElementName;
    wxString m_XmlAttributeName;
    int m_RunningNumber = 0;
    int m_ChangeNumber = -1;
    int m_SubIndex = 0;
    bool m_Changed = true;
    bool m_Expanded = false;
    wxString m_ConfirmationText;
    int m_Step = 1;
    int m_Index = 0;
    wxPGProperty* m_GridProperty = nullptr;
    wxColour m_BackgroundColour;
    bool m_HasBackgroundColour = false;
    wxColour m_TextColour;
    bool m_HasTextColour = false;
};

// The properties of one object, in display order; the list does not own them.
WX_DECLARE_LIST(bxProperty, bxPropertyList);
