// The modal dialog in which the user keeps the scan targets: the addresses,
// ranges and blocks behind a router that every scan asks one by one. The
// text field is checked as it is typed; the list is only handed back at OK.
#pragma once

#include "common/endpoint/ScanTarget.h"

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

class bxScanTargetsDialog : public wxDialog {
public:
    enum {
        ID_LIST = 6000,
        ID_TEXT = 6001,
        ID_ADD = 6002,  // "Replace" while a listed target is being edited
        ID_EDIT = 6003,
        ID_REMOVE = 6004,
    };

    // `pace`: datagrams a second of a sweep, which the note names.
    bxScanTargetsDialog(wxWindow* parent, const bxScanTargets& targets, int pace);

    // The list as it stands; the caller takes it after OK.
    const bxScanTargets& GetTargets() const { return m_Targets; }

    // The list's line for a target: "10.20.0.0/22 — 1022 addresses".
    static wxString DescribeTarget(const bxScanTarget& target);

    wxListBox* GetList() const { return m_List; }
    wxTextCtrl* GetTextField() const { return m_Text; }
    wxButton* GetAddButton() const { return m_Add; }
    wxButton* GetEditButton() const { return m_Edit; }
    wxButton* GetRemoveButton() const { return m_Remove; }
    // What the check of the typed text says.
    wxString GetCheckText() const { return m_CheckMessage; }
    wxStaticText* GetCheckLine() const { return m_CheckLine; }
    wxString GetTotalText() const;
    // The listed target being edited, or -1.
    int GetEditedIndex() const { return m_Edited; }

private:
    struct Check {
        bool ok = false;
        wxString message;
        bxScanTarget target;
    };
    // Whether the field's text may go into the list (added, or in place of
    // the target being edited), and what the check line says about it.
    Check CheckField() const;

    void ShowList();
    void ShowCheck();
    void SetWrapped(wxStaticText* text, const wxString& label);
    void EndEditing();
    // Adds the field's text, or puts it in place of the edited target; false
    // when the check refuses it.
    bool Commit();

    void OnText(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    bxScanTargets m_Targets;
    int m_Edited = -1;
    int m_WrapWidth = 0;  // pixels the wrapped lines may take
    int m_CheckLines = 0;  // pixels the check line keeps, so the dialog does not jump as it changes
    wxString m_CheckMessage;
    wxListBox* m_List = nullptr;
    wxTextCtrl* m_Text = nullptr;
    wxButton* m_Add = nullptr;
    wxButton* m_Edit = nullptr;
    wxButton* m_Remove = nullptr;
    wxStaticText* m_CheckLine = nullptr;
    wxStaticText* m_Total = nullptr;
};
