/*
 * Turns typing in a text field into filter requests to the parent window, and works out which
 * objects pass when asked. A change of the text restarts a one-shot timer; its tick takes the
 * field's text, settles the caret position, may show a completion and then notifies the parent.
 * The methods share m_CaretPosition, the border between text that counts and a mere proposal: it
 * must be right before a notification goes out, because the parent handles it before the send
 * returns. m_PendingCompletion holds the proposed tail and decides how keys and line breaks are
 * treated. Accepting or rejecting a proposal and choosing from the history notify at once, without
 * waiting for the timer.
 */
#include "Lists/FilterComboCtrl.h"

#include "Lists/ListViewComboPopup.h"

#include <wx/button.h>
#include <wx/combo.h>
#include <wx/dcscreen.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

wxDEFINE_EVENT(bxEVT_FILTER_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(bxEVT_FILTER_ENTER, wxCommandEvent);

wxBEGIN_EVENT_TABLE(bxFilterComboCtrl, wxPanel)
    EVT_TEXT(bxFilterComboCtrl::ID_TEXT, bxFilterComboCtrl::OnTextChanged)
    EVT_BUTTON(bxFilterComboCtrl::ID_HISTORY_BUTTON, bxFilterComboCtrl::OnHistoryButton)
    EVT_BUTTON(bxFilterComboCtrl::ID_REFRESH_BUTTON, bxFilterComboCtrl::OnRefresh)
    EVT_TIMER(bxFilterComboCtrl::ID_DEBOUNCE_TIMER, bxFilterComboCtrl::OnDebounceTick)
wxEND_EVENT_TABLE()

namespace {

// The screen's horizontal resolution over 100: the sizes below were chosen
// for a 100 dpi screen.
double ScreenScale()
{
    const int dpi = wxScreenDC().GetPPI().x;
    // A screen that reports no resolution gets scale 1. At 96 dpi the scale is 0.96, so a height
    // of 22 becomes 21 (21.12 cut to an integer).
    return dpi > 0 ? dpi / 100.0 : 1.0;
}

bool IsEnterKey(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

}  // namespace

bxFilterComboCtrl::bxFilterComboCtrl(wxWindow* parent, wxWindowID id, const bxObjectWithPropertiesPool* objects,
                                     const wxString& baseFilter, bool inlineCompletion, bool refreshButton)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_DebounceTimer(this, ID_DEBOUNCE_TIMER),
      m_BaseFilter(baseFilter),
      m_InlineCompletion(inlineCompletion),
      m_Filter(objects),
      m_Parent(parent)
{
    BuildChildren(refreshButton);
    LayOut();
    m_Text->AutoComplete(m_Candidates);
    // Key events do not travel up to the parent window as command events do, so the panel's event
    // table would not see them: the handler is bound to the field itself.
    m_Text->Bind(wxEVT_KEY_DOWN, &bxFilterComboCtrl::OnKeyDown, this);
}

// Stopped before the members go, so that no tick reaches a half-destroyed panel.
bxFilterComboCtrl::~bxFilterComboCtrl() { m_DebounceTimer.Stop(); }

void bxFilterComboCtrl::BuildChildren(bool refreshButton)
{
    const double scale = ScreenScale();
    const int height = static_cast<int>(22 * scale);

    // Only the combo control's pop-up is ever shown: it lists the history.
    m_Combo = new wxComboCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "comboBox");
    m_HistoryList = new bxListViewComboPopup;
    m_Combo->SetPopupControl(m_HistoryList);
    m_HistoryList->InsertColumn(0, wxString());
    m_Combo->Hide();
    m_Combo->Bind(wxEVT_COMBOBOX, &bxFilterComboCtrl::OnHistoryChoice, this);

    // Multi-line so that Enter arrives as a line break (see TextChanged),
    // rich so that a completion can be shown in its own colour.
    m_Text = new wxTextCtrl(this, ID_TEXT, wxString(), wxDefaultPosition, wxSize(-1, height),
                            wxTE_MULTILINE | wxTE_RICH | wxBORDER_NONE, wxDefaultValidator, "text");
    // Exact fit: the theme's padding would leave no room for the label.
    m_HistoryButton = new wxButton(this, ID_HISTORY_BUTTON, "v", wxDefaultPosition,
                                   wxSize(static_cast<int>(28 * scale), height), wxBU_EXACTFIT, wxDefaultValidator,
                                   "button");
    // Without the button m_RefreshButton stays null, which LayOut checks and callers of
    // GetRefreshButton must expect.
    if (refreshButton) {
        m_RefreshButton = new wxButton(this, ID_REFRESH_BUTTON, _("Refresh"), wxDefaultPosition, wxSize(-1, height),
                                       0, wxDefaultValidator, "button");
        m_RefreshButton->SetToolTip(_("Reapply the filter"));
    }
}

void bxFilterComboCtrl::LayOut()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_Text, 1, wxEXPAND);
    row->Add(m_HistoryButton, 0, wxLEFT, 3);
    if (m_RefreshButton)
        row->Add(m_RefreshButton, 0, wxLEFT, 3);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND);
    SetSizer(column);
}

// --- Columns and filtering ---

void bxFilterComboCtrl::RegisterColumn(const wxString& title, const wxString& label)
{
    m_Filter.AddColumn(title, label);
    m_Candidates.Add(title);
    m_Text->AutoComplete(m_Candidates);
}

void bxFilterComboCtrl::RegisterColumnAlias(const wxString& alias, const wxString& label)
{
    m_Filter.AddTitleAlias(alias, label);
}

void bxFilterComboCtrl::UnregisterColumn(const wxString& title, const wxString& label)
{
    m_Filter.RemoveColumn(title, label);
}

wxString bxFilterComboCtrl::GetEffectiveFilter() const
{
    // Cuts at the remembered caret, not the live one, so a proposed tail stays out of the filter:
    // with "Name" shown, "me" proposed and the caret at 2, the prefix is "Na".
    wxString prefix = m_Text->GetValue().Left(m_CaretPosition);
    prefix.Trim(true).Trim(false);
    if (!m_BaseFilter.empty() && !prefix.empty())
        return prefix + "," + m_BaseFilter;
    // At least one of the two is empty here, so joining them yields the other without a stray
    // comma.
    return m_BaseFilter + prefix;
}

bxObjectWithPropertiesPool* bxFilterComboCtrl::GetFilteredObjects(bxObjectWithPropertiesPool* list)
{
    // Returning this early leaves a select-all request pending for the next call that has a list.
    if (!list)
        return nullptr;
    m_Filter.FilterInto(list, GetEffectiveFilter());
    if (m_SelectAllOnNextFilter) {
        // Runs over the whole list, so objects it held before the call are selected too.
        for (bxObjectWithProperties* object : *list)
            object->SetSelected(true, true, false);
        m_SelectAllOnNextFilter = false;
    }
    m_LastFiltered = list;
    return list;
}

bool bxFilterComboCtrl::Passes(const bxObjectWithProperties* object)
{
    return object && m_Filter.Passes(object, GetEffectiveFilter());
}

// --- Typing ---

void bxFilterComboCtrl::OnTextChanged(wxCommandEvent& /*event*/) { TextChanged(); }

void bxFilterComboCtrl::TextChanged()
{
    // The field is multi-line, so Enter arrives as a line break. It is taken
    // out again once the toolkit has finished inserting it.
    const wxString text = m_Text->GetValue();
    // The flag keeps several text events from queuing more than one CommitLineBreak for the same
    // line break.
    if (!m_LineBreakPending && text.find_first_of("\r\n") != wxString::npos) {
        m_LineBreakPending = true;
        CallAfter(&bxFilterComboCtrl::CommitLineBreak);
    }
    // Starting a running timer begins its interval anew, so a burst of changes ends in a single
    // tick.
    m_DebounceTimer.Start(m_DebounceInterval, wxTIMER_ONE_SHOT);
}

void bxFilterComboCtrl::CommitLineBreak()
{
    // Cleared before the early return as well; otherwise later line breaks would never be taken
    // out.
    m_LineBreakPending = false;
    const wxString text = m_Text->GetValue();
    const size_t lineBreak = text.find_first_of("\r\n");
    if (lineBreak == wxString::npos)
        return;
    // Enter was pressed where the line break is: what stands before it is
    // committed, even when the debounce has not caught up with it yet.
    const wxString committed = text.Left(lineBreak);
    wxString after = text.Mid(lineBreak);
    after.Replace("\r", wxString());
    after.Replace("\n", wxString());
    // With "Na" typed and "me" proposed, Enter gives "Na", a break and "me": the tail equals the
    // proposal and goes, leaving "Na". Had the user typed "me", the field would become "Name",
    // while the history still gets "Na".
    if (!m_PendingCompletion.empty() && after == m_PendingCompletion)
        after.clear();  // a proposal the user did not take
    m_PendingCompletion.clear();
    m_Text->ChangeValue(committed + after);
    ResetStyle();
    m_Text->SetInsertionPointEnd();
    AddToHistory(committed);
}

void bxFilterComboCtrl::OnDebounceTick(wxTimerEvent& /*event*/)
{
    m_DebounceTimer.Stop();
    const wxString text = m_Text->GetValue();
    // Keys that leave the text as it was, such as an arrow key, also start the timer; their tick
    // ends here without a new filter run.
    if (text == m_LastApplied)
        return;
    // The order matters: ProposeForLastApplied reads m_LastApplied and sets the caret position,
    // which the parent's filtering then uses.
    m_LastApplied = text;
    ProposeForLastApplied();
    SendFilterChanged();
    m_Text->SetFocus();
}

void bxFilterComboCtrl::ProposeForLastApplied()
{
    if (!m_InlineCompletion) {
        m_CaretPosition = static_cast<int>(m_Text->GetInsertionPoint());
        return;
    }
    size_t length;
    // The flag serves for one proposal only; after that the live insertion point counts again.
    if (m_TakeCaretFromText) {
        m_TakeCaretFromText = false;
        length = m_LastApplied.length();
    } else {
        length = static_cast<size_t>(m_Text->GetInsertionPoint());
    }
    ProposeCompletion(m_LastApplied.Left(length));
}

void bxFilterComboCtrl::OnRefresh(wxCommandEvent& /*event*/)
{
    // Takes the same steps as a tick but without comparing the texts, so an unchanged filter is
    // applied again.
    m_LastApplied = m_Text->GetValue();
    ProposeForLastApplied();
    SendFilterChanged();
}

// --- Completion ---

wxTextAttr bxFilterComboCtrl::NormalStyle() { return wxTextAttr(*wxBLACK, *wxWHITE); }

wxTextAttr bxFilterComboCtrl::CompletionStyle()
{
    return wxTextAttr(wxColour(192, 192, 192), wxColour(255, 255, 255));
}

void bxFilterComboCtrl::ResetStyle() { m_Text->SetStyle(0, m_Text->GetLastPosition(), NormalStyle()); }

void bxFilterComboCtrl::ShowText(const wxString& shown, int styledFrom, int caret)
{
    // ChangeValue sends no text event, unlike SetValue, so showing a proposal does not restart the
    // debounce. It also moves the caret, which is why the caret is set last.
    m_Text->ChangeValue(shown);
    ResetStyle();
    if (styledFrom < static_cast<int>(shown.length()))
        m_Text->SetStyle(styledFrom, shown.length(), CompletionStyle());
    m_Text->SetInsertionPoint(caret);
}

void bxFilterComboCtrl::ProposeCompletion(const wxString& prefix)
{
    ResetStyle();
    const int prefixLength = static_cast<int>(prefix.length());
    const wxString text = m_Text->GetValue();
    // The text behind the prefix, or empty when the field does not begin with the prefix; in that
    // case the field's text is replaced below.
    const wxString rest = text.StartsWith(prefix) ? text.Mid(prefix.length()) : wxString();
    if (!rest.empty() && rest != m_PendingCompletion) {
        // What follows the caret was typed by the user: it stays, and
        // nothing is proposed over it.
        m_CaretPosition = prefixLength;
        m_PendingCompletion.clear();
        return;
    }

    wxArrayString matching;
    // An empty prefix would match every candidate, so nothing is proposed for it. Otherwise the
    // whole prefix is compared, ignoring case, not just its last word.
    if (!prefix.empty()) {
        const wxString lowerPrefix = prefix.Lower();
        for (const wxString& candidate : m_Candidates)
            if (candidate.Lower().StartsWith(lowerPrefix))
                matching.Add(candidate);
    }
    m_CandidateCount = static_cast<int>(matching.size());
    // The index survives from one proposal to the next, which is how Up and Down take effect; it
    // returns to 0 when fewer candidates match, for example index 2 with two matches.
    if (m_CandidateIndex >= m_CandidateCount)
        m_CandidateIndex = 0;
    m_CaretPosition = prefixLength;
    // Only the candidate's tail is added, so the typed letters keep their case: "na" with the
    // candidate "Name" shows "name". A candidate as long as the prefix leaves nothing pending.
    m_PendingCompletion = matching.empty() ? wxString() : matching[m_CandidateIndex].Mid(prefix.length());
    ShowText(prefix + m_PendingCompletion, prefixLength, prefixLength);
}

void bxFilterComboCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (IsEnterKey(key) && event.AltDown()) {
        // Set before sending, since the parent may fetch the filtered objects during the send. The
        // key is not skipped, so no line break enters the field; the same holds for Shift+Enter.
        m_SelectAllOnNextFilter = true;
        SendFilterChanged();
        return;
    }
    if (IsEnterKey(key) && event.ShiftDown()) {
        // Uses the live caret and leaves the text untrimmed, unlike the effective filter.
        SendFilterEnter(m_Text->GetValue().Left(m_Text->GetInsertionPoint()));
        return;
    }
    if (!m_PendingCompletion.empty()) {
        OnKeyWithCompletion(event);
        return;
    }
    ResetStyle();
    // The key has not changed the text yet; the tick reads the field later, when it has.
    TextChanged();
    event.Skip();
}

void bxFilterComboCtrl::OnKeyWithCompletion(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RIGHT:
        AcceptCompletion();
        event.Skip();
        return;
    case WXK_LEFT:
        RejectCompletion();
        // Not skipped, because RejectCompletion has already moved the caret one place to the left.
        return;
    case WXK_UP:
        // Up and Down choose among the candidates and keep the caret where
        // it is (the one-line field would move it to an end).
        CycleCandidate(+1);
        TextChanged();
        return;
    case WXK_DOWN:
        CycleCandidate(-1);
        TextChanged();
        return;
    default:
        // A typed character lands before the proposed tail: "x" in "Na" + "me" gives "Naxme". At
        // the next tick the prefix is "Nax" and the rest still equals the pending "me", so it is
        // replaced as a proposal and not kept as typed text.
        event.Skip();
    }
}

void bxFilterComboCtrl::AcceptCompletion()
{
    // Moving the remembered caret to the end is what makes the completion part of the filter.
    m_CaretPosition = static_cast<int>(m_Text->GetValue().length());
    m_Text->SetInsertionPoint(m_CaretPosition);
    ResetStyle();
    m_PendingCompletion.clear();
    SendFilterChanged();
    m_Text->SetFocus();
}

void bxFilterComboCtrl::RejectCompletion()
{
    const wxString typed = m_Text->GetValue().Left(m_CaretPosition);
    m_PendingCompletion.clear();
    m_Text->ChangeValue(typed);
    ResetStyle();
    // Only the visible caret steps back; m_CaretPosition stays behind the typed text, so the
    // filter still uses all of it.
    m_Text->SetInsertionPoint(typed.empty() ? 0 : static_cast<long>(typed.length()) - 1);
    SendFilterChanged();
}

void bxFilterComboCtrl::CycleCandidate(int step)
{
    // Also guards the remainder below against division by zero.
    if (m_CandidateCount <= 0)
        return;
    // Adding the count keeps the sum from going negative: index 0, step -1 and three candidates
    // give 2. The new choice becomes visible with the tick that the caller's TextChanged starts.
    m_CandidateIndex = (m_CandidateIndex + step + m_CandidateCount) % m_CandidateCount;
}

// --- History ---

void bxFilterComboCtrl::AddToHistory(const wxString& text)
{
    wxString entry = text;
    entry.Trim(true).Trim(false);
    if (entry.empty())
        return;
    // A known text is moved instead of added, so the history holds no duplicates and the
    // candidates do not get it a second time.
    if (m_History.Index(entry) != wxNOT_FOUND) {
        MoveHistoryToFront(entry);
        return;
    }
    m_Candidates.Add(entry);
    m_History.Insert(entry, 0);
    // The newest entry is at 0, so the oldest fall off the end: with 21 entries, the one at index
    // 20 goes. It remains a completion candidate.
    if (m_History.size() > kHistorySize)
        m_History.RemoveAt(kHistorySize, m_History.size() - kHistorySize);
    RefreshHistoryList();
}

void bxFilterComboCtrl::MoveHistoryToFront(const wxString& text)
{
    const int index = m_History.Index(text);
    if (index == wxNOT_FOUND)
        return;
    m_History.RemoveAt(index);
    m_History.Insert(text, 0);
    RefreshHistoryList();
}

void bxFilterComboCtrl::RefreshHistoryList()
{
    m_HistoryList->DeleteAllItems();
    // Inserting at the current count appends, which keeps the newest entry on top.
    for (const wxString& entry : m_History)
        m_HistoryList->InsertItem(m_HistoryList->GetItemCount(), entry);
}

void bxFilterComboCtrl::OpenHistory()
{
    // The combo control stays hidden; it only anchors its pop-up, which
    // opens below it: laid over the field, the list opens below the field.
    const int width = GetClientSize().x;
    m_Combo->SetSize(m_Text->GetPosition().x, m_Text->GetPosition().y, width, m_Text->GetSize().y);
    m_HistoryList->SetColumnWidth(0, width - 25);
    m_Combo->Popup();
}

void bxFilterComboCtrl::OnHistoryButton(wxCommandEvent& /*event*/) { OpenHistory(); }

void bxFilterComboCtrl::OnHistoryChoice(wxCommandEvent& event)
{
    if (!event.GetString().empty())
        ApplyHistoryEntry(event.GetString());
}

void bxFilterComboCtrl::ApplyHistoryEntry(const wxString& text)
{
    // The whole entry counts as typed; set first because the send at the end filters by it.
    m_CaretPosition = static_cast<int>(text.length());
    m_PendingCompletion.clear();
    // The toolkit puts the caret anywhere after a new value: the next
    // completion takes the whole text as typed.
    m_TakeCaretFromText = true;
    // SetValue sends a text event, so the debounce starts as well and its tick can propose a
    // completion for the entry.
    m_Text->SetValue(text);
    MoveHistoryToFront(text);
    SendFilterChanged();
}

// --- Notifications ---

void bxFilterComboCtrl::SendFilterChanged()
{
    wxCommandEvent event(bxEVT_FILTER_CHANGED, GetId());
    event.SetEventObject(this);
    // Handled before the call returns. The event carries no filter text: a handler gets the result
    // through GetFilteredObjects or Passes.
    if (m_Parent)
        m_Parent->GetEventHandler()->ProcessEvent(event);
}

void bxFilterComboCtrl::SendFilterEnter(const wxString& text)
{
    wxCommandEvent event(bxEVT_FILTER_ENTER, GetId());
    event.SetEventObject(this);
    event.SetString(text);
    if (m_Parent)
        m_Parent->GetEventHandler()->ProcessEvent(event);
}
