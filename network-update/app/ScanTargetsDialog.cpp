/*
 * Edits a private copy of the scan target list, m_Targets, and judges the text field each time it
 * changes. CheckField decides whether the text may go in; Commit asks it again and then passes the
 * complete set of texts to Assign. ShowList and ShowCheck bring the controls into line with
 * m_Targets and m_Edited, the state the handlers share. m_Edited is an index into the list, so
 * code that changes the list must keep it matching. The dialog's own changes to the field use
 * ChangeValue, which sends no text event, so ShowCheck has to be called after them.
 */
#include "app/ScanTargetsDialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Where the check line, the total and the note wrap.
constexpr int WRAP_WIDTH = 460;  // pixels at 100 %
constexpr int CHECK_LINES = 3;   // the check line keeps room for this many
constexpr int BORDER = 6;
constexpr unsigned long MAX_TEXT = 64;  // characters

// %llu needs exactly unsigned long long, while uint64_t is unsigned long on some platforms.
unsigned long long Ull(uint64_t n) { return (unsigned long long)n; }

// The plural form to choose for a count; counts beyond a 32-bit number
// never occur here (a list holds at most 65,536 addresses).
unsigned PluralCount(uint64_t n) { return unsigned(std::min<uint64_t>(n, 1000000)); }

}  // namespace

wxString bxScanTargetsDialog::DescribeTarget(const bxScanTarget& target)
{
    const uint64_t count = target.Count();
    // The dash is in a wide literal because a narrow one would be converted by the current
    // locale's encoding.
    return target.text + L" \u2014 " +
           wxString::Format(wxPLURAL("%llu address", "%llu addresses", PluralCount(count)), Ull(count));
}

bxScanTargetsDialog::bxScanTargetsDialog(wxWindow* parent, const bxScanTargets& targets, int pace)
    : wxDialog(parent, wxID_ANY, _("Scan Targets"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "scan_targets"),
      m_Targets(targets)
{
    // Set before the first SetWrapped call, which reads it.
    m_WrapWidth = FromDIP(WRAP_WIDTH);
    const int border = FromDIP(BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, _("Besides the broadcasts, every scan asks these targets:")), 0,
                wxLEFT | wxRIGHT | wxTOP, border);

    // The list with Edit and Remove beside it, the field with Add.
    auto* grid = new wxFlexGridSizer(2, border, border);
    // Only the list's column and row grow, so the buttons and the field's height keep their size
    // when the dialog is enlarged.
    grid->AddGrowableCol(0, 1);
    grid->AddGrowableRow(0, 1);
    m_List = new wxListBox(this, ID_LIST, wxDefaultPosition, FromDIP(wxSize(300, 150)), 0, nullptr, wxLB_SINGLE);
    grid->Add(m_List, 1, wxEXPAND);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    m_Edit = new wxButton(this, ID_EDIT, _("Edit"));
    m_Remove = new wxButton(this, ID_REMOVE, _("Remove"));
    listButtons->Add(m_Edit, 0, wxEXPAND | wxBOTTOM, border);
    listButtons->Add(m_Remove, 0, wxEXPAND);
    grid->Add(listButtons, 0, wxEXPAND);
    // Without wxTE_PROCESS_ENTER the field sends no wxEVT_TEXT_ENTER, and Enter could press the
    // default button instead of adding the target.
    m_Text = new wxTextCtrl(this, ID_TEXT, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    // Twice the longest target: the check line repeats the text, and a
    // word longer than its line widens the dialog.
    m_Text->SetMaxLength(MAX_TEXT);
    grid->Add(m_Text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // Wide enough for "Replace" too, which it reads while a target is edited.
    m_Add = new wxButton(this, ID_ADD, _("Replace"));
    const wxSize replaceSize = m_Add->GetBestSize();
    m_Add->SetLabel(_("Add"));
    // The best size is cached; without this the second measurement could still be that of
    // "Replace".
    m_Add->InvalidateBestSize();
    const wxSize addSize = m_Add->GetBestSize();
    // The larger of both sizes in each direction, since a translation may make either label the
    // longer one. Switching labels then does not shift the grid.
    m_Add->SetMinSize(wxSize(std::max(replaceSize.x, addSize.x), std::max(replaceSize.y, addSize.y)));
    grid->Add(m_Add, 0, wxEXPAND);
    column->Add(grid, 1, wxEXPAND | wxALL, border);

    m_CheckLine = new wxStaticText(this, wxID_ANY, wxString());
    m_CheckLines = m_CheckLine->GetCharHeight() * CHECK_LINES;
    column->Add(m_CheckLine, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    m_Total = new wxStaticText(this, wxID_ANY, wxString());
    column->Add(m_Total, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, border);
    auto* note = new wxStaticText(this, wxID_ANY, wxString());
    SetWrapped(note, wxString::Format(_("Devices behind a router do not hear a scan's broadcasts: every scan asks "
                                        "each address of these targets on its own, %d a second."),
                                      pace));
    column->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);

    // Both run before the sizer is set: they give the texts their minimum sizes, which
    // SetSizerAndFit then measures. ShowCheck finds no sizer yet and skips its resizing.
    ShowList();
    ShowCheck();
    SetSizerAndFit(column);
    CentreOnParent();
    m_Text->SetFocus();

    Bind(wxEVT_TEXT, &bxScanTargetsDialog::OnText, this, ID_TEXT);
    Bind(wxEVT_TEXT_ENTER, &bxScanTargetsDialog::OnAdd, this, ID_TEXT);
    Bind(wxEVT_BUTTON, &bxScanTargetsDialog::OnAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &bxScanTargetsDialog::OnEdit, this, ID_EDIT);
    Bind(wxEVT_LISTBOX_DCLICK, &bxScanTargetsDialog::OnEdit, this, ID_LIST);
    Bind(wxEVT_BUTTON, &bxScanTargetsDialog::OnRemove, this, ID_REMOVE);
    Bind(wxEVT_LISTBOX, &bxScanTargetsDialog::OnSelect, this, ID_LIST);
    // Bound to the dialog itself, so OnOk runs ahead of the standard OK handling and can hold it
    // back.
    Bind(wxEVT_BUTTON, &bxScanTargetsDialog::OnOk, this, wxID_OK);
}

// Counts the list only; text still in the field does not show here until Commit takes it. The
// plural form follows the first number, the count, and not the limit.
wxString bxScanTargetsDialog::GetTotalText() const
{
    if (m_Targets.Empty())
        return _("No scan targets: scans ask the broadcast addresses only.");
    const uint64_t count = m_Targets.AddressCount();
    return wxString::Format(wxPLURAL("%llu address in all, of at most %llu.", "%llu addresses in all, of at most %llu.",
                                     PluralCount(count)),
                            Ull(count), Ull(bxScanTargets::MAX_ADDRESSES));
}

// Tests in order: empty, unreadable, already listed, too many addresses. The first that applies
// sets the message and returns with ok still false. It changes nothing, so ShowCheck and Commit
// reach the same verdict on the same text and list.
bxScanTargetsDialog::Check bxScanTargetsDialog::CheckField() const
{
    Check check;
    const wxString text = wxString(m_Text->GetValue()).Trim(true).Trim(false);
    if (text.empty()) {
        check.message = _("Type an address (10.20.3.255), a range (10.20.3.10-10.20.3.99) or a block (10.20.0.0/22).");
        return check;
    }
    if (!bxScanTargets::Parse(text, check.target, check.message))
        return check;
    // The list without the target being edited, which the text replaces.
    uint64_t others = 0;
    const std::vector<bxScanTarget>& listed = m_Targets.Targets();
    for (size_t i = 0; i < listed.size(); ++i) {
        // Leaving out the edited target lets its own unchanged text pass as no duplicate, and
        // keeps its old addresses from counting beside the new ones.
        if (int(i) == m_Edited)
            continue;
        // Compares the bounds, not the text, so one range written in two ways is still a
        // duplicate. Ranges that merely overlap pass here, and the addresses they share count
        // twice in the sum.
        if (listed[i].first == check.target.first && listed[i].last == check.target.last) {
            check.message = wxString::Format(_("The list holds these addresses already: %s."), listed[i].text);
            return check;
        }
        others += listed[i].Count();
    }
    const uint64_t count = check.target.Count();
    // Exactly the maximum is still accepted. With a maximum of 65,536, others at 65,000 and a
    // block of 1,022 make 66,022, which is refused.
    if (others + count > bxScanTargets::MAX_ADDRESSES) {
        check.message = wxString::Format(_("With %s the list would hold %llu addresses, more than %llu."),
                                         check.target.text, Ull(others + count), Ull(bxScanTargets::MAX_ADDRESSES));
        return check;
    }
    check.ok = true;
    check.message = wxString::Format(wxPLURAL("%s holds %llu address.", "%s holds %llu addresses.", PluralCount(count)),
                                     check.target.text, Ull(count));
    return check;
}

// Rebuilds the lines from m_Targets and keeps the selection by position, not by target.
void bxScanTargetsDialog::ShowList()
{
    wxArrayString lines;
    for (const bxScanTarget& target : m_Targets.Targets())
        lines.push_back(DescribeTarget(target));
    // Read before Set, which replaces the items and loses the selection.
    const int selected = m_List->GetSelection();
    m_List->Set(lines);
    // Removing the last of three lines leaves index 2 with two lines: min(2, 1) selects the new
    // last line.
    if (selected != wxNOT_FOUND && !lines.empty())
        m_List->SetSelection(std::min(selected, int(lines.size()) - 1));
    // SetSelection sends no event, so OnSelect does not run and the buttons are set here.
    const bool chosen = m_List->GetSelection() != wxNOT_FOUND;
    m_Edit->Enable(chosen);
    m_Remove->Enable(chosen);
    SetWrapped(m_Total, GetTotalText());
}

void bxScanTargetsDialog::ShowCheck()
{
    const Check check = CheckField();
    // Kept apart from the label, because Wrap puts line breaks into the label while GetCheckText
    // should return the message as it was made.
    m_CheckMessage = check.message;
    m_Add->Enable(check.ok);
    SetWrapped(m_CheckLine, m_CheckMessage);
    // A longer message than the room kept for it: the dialog grows, and
    // never shrinks under the user's hands.
    if (wxSizer* sizer = GetSizer()) {
        // Each direction grows on its own: a need of 500 x 400 in a client area of 520 x 380 gives
        // 520 x 400.
        const wxSize needed = sizer->GetMinSize();
        const wxSize client = GetClientSize();
        if (needed.x > client.x || needed.y > client.y)
            SetClientSize(std::max(needed.x, client.x), std::max(needed.y, client.y));
        // Follows the present need down as well as up, so after a long message is gone the user
        // can make the dialog smaller again by hand.
        SetMinClientSize(needed);
        Layout();
    }
}

// Sets, wraps and measures a text, then fixes its minimum size for the sizer. The caller does the
// layout. SetLabelText shows a typed "&" as it is instead of taking it for a mnemonic mark.
void bxScanTargetsDialog::SetWrapped(wxStaticText* text, const wxString& label)
{
    text->SetLabelText(label);
    text->Wrap(m_WrapWidth);
    text->InvalidateBestSize();
    const wxSize best = text->GetBestSize();
    // Only the check line has a lowest height: with 48 pixels kept, a line of 16 still takes 48,
    // while a text of 64 takes 64.
    const int height = text == m_CheckLine ? std::max(m_CheckLines, best.y) : best.y;
    // A word longer than the line (a long text typed without a space) widens the dialog.
    text->SetMinSize(wxSize(std::max(m_WrapWidth, best.x), height));
}

// Goes back to adding, and does nothing when no target is edited. The field's text stays, and the
// caller refreshes the check, whose verdict depends on m_Edited.
void bxScanTargetsDialog::EndEditing()
{
    if (m_Edited < 0)
        return;
    m_Edited = -1;
    m_Add->SetLabel(_("Add"));
}

bool bxScanTargetsDialog::Commit()
{
    // Checked afresh instead of relying on the Add button's state, since Enter and OK lead here
    // too, even while that button is disabled.
    const Check check = CheckField();
    if (!check.ok)
        return false;
    std::vector<wxString> texts = m_Targets.Texts();
    int index = m_Edited;
    if (index >= 0 && index < int(texts.size())) {
        texts[size_t(index)] = check.target.text;
    } else {
        texts.push_back(check.target.text);
        index = int(texts.size()) - 1;
    }
    wxString error;
    if (!m_Targets.Assign(texts, error))  // checked above; the list stays as it was otherwise
        return false;
    // Must come before ShowCheck: CheckField would otherwise still leave out the target at
    // m_Edited.
    EndEditing();
    ShowList();
    // ShowList restored the earlier selection; this moves it to the target just added or replaced.
    // The list now has a selection for certain, so both buttons are enabled.
    m_List->SetSelection(index);
    m_Edit->Enable(true);
    m_Remove->Enable(true);
    m_Text->ChangeValue(wxString());
    ShowCheck();
    return true;
}

// Only a field without any character ends the editing; one holding just blanks keeps it open,
// although CheckField treats it as empty.
void bxScanTargetsDialog::OnText(wxCommandEvent&)
{
    // Emptied while editing: the field adds again.
    if (m_Text->GetValue().empty())
        EndEditing();
    ShowCheck();
}

// Serves the Add button and Enter in the field. A refused text stays in place, with the check line
// giving the reason.
void bxScanTargetsDialog::OnAdd(wxCommandEvent&)
{
    if (Commit())
        m_Text->SetFocus();
}

void bxScanTargetsDialog::OnEdit(wxCommandEvent&)
{
    const int selected = m_List->GetSelection();
    if (selected == wxNOT_FOUND || selected >= int(m_Targets.Targets().size()))
        return;
    // Set before ShowCheck, or the target's own text would be reported as listed already.
    m_Edited = selected;
    m_Add->SetLabel(_("Replace"));
    m_Text->ChangeValue(m_Targets.Targets()[size_t(selected)].text);
    ShowCheck();
    m_Text->SetFocus();
    m_Text->SelectAll();
}

void bxScanTargetsDialog::OnRemove(wxCommandEvent&)
{
    const int selected = m_List->GetSelection();
    if (selected == wxNOT_FOUND || selected >= int(m_Targets.Targets().size()))
        return;
    // Keeps m_Edited on the same target: while index 3 is edited, removing index 1 moves it to 2,
    // and removing index 4 leaves it alone.
    if (selected == m_Edited)
        EndEditing();  // the field keeps its text, which may be added again
    else if (m_Edited > selected)
        --m_Edited;
    std::vector<wxString> texts = m_Targets.Texts();
    texts.erase(texts.begin() + selected);
    wxString error;
    m_Targets.Assign(texts, error);  // fewer addresses than before: always good
    ShowList();
    // The verdict may change without any typing: a text refused as a duplicate or for the total
    // may fit now.
    ShowCheck();
}

void bxScanTargetsDialog::OnSelect(wxCommandEvent&)
{
    const bool chosen = m_List->GetSelection() != wxNOT_FOUND;
    m_Edit->Enable(chosen);
    m_Remove->Enable(chosen);
}

// A target typed but not yet added is taken at OK; one that cannot be taken
// keeps the dialog open, its check line saying why.
void bxScanTargetsDialog::OnOk(wxCommandEvent& event)
{
    // Blank text is ignored, and Commit is not called for it. Otherwise Commit also completes a
    // replacement that is still open in the field.
    if (!m_Text->GetValue().Strip(wxString::both).empty() && !Commit()) {
        m_Text->SetFocus();
        return;
    }
    // Passes the event on to the dialog's own OK handling, which closes it; returning without Skip
    // keeps it open.
    event.Skip();
}
