// The filter input above a filter list: a one-line-looking text field in
// which the user types a filter (the language of ObjectFilter.h), with
// inline completion of column titles, a history of used filter texts in a
// drop-down list and a "Refresh" button. It owns the filter that evaluates
// the text over the shown pool's objects and tells its parent with
// bxEVT_FILTER_CHANGED whenever the filter should be applied again. Typing
// is debounced: the filter is applied 200 ms after the last change, and
// only the text before the caret counts.
#pragma once

#include "Object/ObjectFilter.h"
#include "PropertyGridBaseClasses/ObjectWithProperties.h"

#include <wx/arrstr.h>
#include <wx/panel.h>
#include <wx/timer.h>

class wxButton;
class wxComboCtrl;
class bxListViewComboPopup;
class wxTextCtrl;

// The filter should be applied again; empty string.
wxDECLARE_EVENT(bxEVT_FILTER_CHANGED, wxCommandEvent);
// Shift+Enter in the text field; the string is the text before the caret.
wxDECLARE_EVENT(bxEVT_FILTER_ENTER, wxCommandEvent);

class bxFilterComboCtrl : public wxPanel {
public:
    enum {
        ID_TEXT = 6000,
        ID_HISTORY_BUTTON = 6001,
        ID_REFRESH_BUTTON = 6002,
        ID_DEBOUNCE_TIMER = 6004,
    };
    static constexpr int kDebounceMilliseconds = 200;
    static constexpr size_t kHistorySize = 20;

    // objects: the list the filter runs over (not owned). baseFilter is
    // always part of the effective filter.
    bxFilterComboCtrl(wxWindow* parent, wxWindowID id, const bxObjectWithPropertiesPool* objects,
                      const wxString& baseFilter, bool inlineCompletion, bool refreshButton);
    ~bxFilterComboCtrl() override;

    // Lets the filter name the column by its title and offers the title for
    // completion.
    void RegisterColumn(const wxString& title, const wxString& label);
    // The filter forgets the column; the title stays a completion candidate.
    void UnregisterColumn(const wxString& title, const wxString& label);
    // Lets the filter name the column also by the alias (not offered for
    // completion): English titles keep working when the titles are translated.
    void RegisterColumnAlias(const wxString& alias, const wxString& label);

    // Appends the objects that pass the effective filter to the list, in
    // pool order; after Alt+Enter also selects them. Returns the list.
    bxObjectWithPropertiesPool* GetFilteredObjects(bxObjectWithPropertiesPool* list);
    // Whether one object passes the effective filter (what
    // GetFilteredObjects would say about it, without selecting anything).
    bool Passes(const bxObjectWithProperties* object);
    // The typed text before the remembered caret, joined with the base filter.
    wxString GetEffectiveFilter() const;

    void AddToHistory(const wxString& text);
    void MoveHistoryToFront(const wxString& text);
    void RefreshHistoryList();
    // Shows a chosen history entry and filters by it at once.
    void ApplyHistoryEntry(const wxString& text);
    // Shows the first matching column title (or history text) after the
    // prefix, the proposed part in light grey with the caret before it.
    void ProposeCompletion(const wxString& prefix);
    // Opens the history list below the field.
    void OpenHistory();

    wxTextCtrl* GetTextField() const { return m_Text; }
    wxComboCtrl* GetHistoryCombo() const { return m_Combo; }
    bxListViewComboPopup* GetHistoryList() const { return m_HistoryList; }
    wxButton* GetRefreshButton() const { return m_RefreshButton; }
    const wxTimer& GetDebounceTimer() const { return m_DebounceTimer; }
    const wxArrayString& GetHistory() const { return m_History; }
    const wxArrayString& GetCompletionCandidates() const { return m_Candidates; }
    const wxString& GetPendingCompletion() const { return m_PendingCompletion; }
    int GetCaretPosition() const { return m_CaretPosition; }
    int GetCandidateIndex() const { return m_CandidateIndex; }
    int GetCandidateCount() const { return m_CandidateCount; }
    bool IsSelectAllOnNextFilter() const { return m_SelectAllOnNextFilter; }
    bxObjectWithPropertiesPool* GetLastFilteredList() const { return m_LastFiltered; }
    bxObjectFilter& GetFilter() { return m_Filter; }

    // Text styles: what the user typed, and a proposed completion.
    static wxTextAttr NormalStyle();
    static wxTextAttr CompletionStyle();

private:
    void BuildChildren(bool refreshButton);
    void LayOut();
    void OnTextChanged(wxCommandEvent& event);
    void TextChanged();
    // Enter put a line break into the field: take it out again and commit
    // the text before it to the history.
    void CommitLineBreak();
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyWithCompletion(wxKeyEvent& event);
    void OnHistoryButton(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnHistoryChoice(wxCommandEvent& event);
    void OnDebounceTick(wxTimerEvent& event);
    // Proposes for the text last applied, or remembers the caret when
    // inline completion is off.
    void ProposeForLastApplied();
    void AcceptCompletion();
    void RejectCompletion();
    void CycleCandidate(int step);
    void ResetStyle();
    void SendFilterChanged();
    void SendFilterEnter(const wxString& text);
    void ShowText(const wxString& shown, int styledFrom, int caret);

    wxComboCtrl* m_Combo = nullptr;
    bxListViewComboPopup* m_HistoryList = nullptr;
    wxTextCtrl* m_Text = nullptr;
    wxButton* m_HistoryButton = nullptr;
    wxButton* m_RefreshButton = nullptr;
    wxTimer m_DebounceTimer;
    int m_DebounceInterval = kDebounceMilliseconds;

    wxString m_BaseFilter;
    wxString m_LastApplied;
    int m_CaretPosition = 0;
    wxString m_PendingCompletion;
    int m_CandidateIndex = 0;
    int m_CandidateCount = 0;
    bool m_TakeCaretFromText = false;
    bool m_SelectAllOnNextFilter = false;
    bool m_InlineCompletion;
    bool m_LineBreakPending = false;
    wxArrayString m_History;
    wxArrayString m_Candidates;
    bxObjectFilter m_Filter;
    bxObjectWithPropertiesPool* m_LastFiltered = nullptr;
    wxWindow* m_Parent;

    wxDECLARE_EVENT_TABLE();
};
