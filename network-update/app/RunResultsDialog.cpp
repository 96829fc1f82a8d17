/*
 * Presents the records of a finished update run and lets the user save them or hand the
 * unsuccessful devices back to the parent window. The dialog works on its own copy of the records.
 * FillList must run before FitToContent, which measures the column widths and the first row that
 * FillList produced. Choosing devices for a retry and writing the file are static functions that
 * take the records as an argument, so they also work without a dialog.
 */
#include "app/RunResultsDialog.h"

#include "app/WholeFile.h"
#include "common/endpoint/UserInterface.h"
#include "common/support/UpdateReport.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

wxDEFINE_EVENT(bxEVT_SELECT_FOR_RETRY, wxCommandEvent);

namespace {

// The default stands for SECONDS, here and in CellText. A new column needs a case in both
// functions, or it appears as a second "Seconds" column.
wxString ColumnTitle(int column)
{
    switch (column) {
    case bxRunResultsDialog::NAME: return _("Name");
    case bxRunResultsDialog::IP_ADDRESS: return _("IP Address");
    case bxRunResultsDialog::SERIAL: return _("Serial Nr");
    case bxRunResultsDialog::FIRMWARE_BEFORE: return _("Firmware before");
    case bxRunResultsDialog::FIRMWARE_AFTER: return _("Firmware after");
    case bxRunResultsDialog::RESULT: return _("Result");
    case bxRunResultsDialog::MESSAGE: return _("Message");
    default: return _("Seconds");
    }
}

wxString CellText(const bxUpdateRecord& record, int column)
{
    switch (column) {
    case bxRunResultsDialog::NAME: return record.name;
    case bxRunResultsDialog::IP_ADDRESS: return record.addressText;
    case bxRunResultsDialog::SERIAL: return record.serialText;
    case bxRunResultsDialog::FIRMWARE_BEFORE: return record.firmwareBefore;
    case bxRunResultsDialog::FIRMWARE_AFTER: return record.firmwareAfter;
    case bxRunResultsDialog::RESULT: return bxUpdateOutcomeText(record.outcome);
    case bxRunResultsDialog::MESSAGE: return record.message;
    // Negative seconds mean that no duration is known and leave the cell blank; 12.34 is shown as
    // "12.3".
    default: return record.seconds < 0 ? wxString() : wxString::Format("%.1f", record.seconds);
    }
}

}  // namespace

bxRunResultsDialog::bxRunResultsDialog(wxWindow* parent, const std::vector<bxUpdateRecord>& records)
    : wxDialog(parent, wxID_ANY, _("Update Results"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "run_results"),
      m_Records(records)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_Counts = new wxStaticText(this, wxID_ANY, bxDescribeOutcomeCounts(m_Records), wxDefaultPosition,
                                wxDefaultSize, 0, "run_counts");
    sizer->Add(m_Counts, 0, wxALL, 8);
    m_List = new wxListView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                            wxDefaultValidator, "run_results_list");
    FillList();
    sizer->Add(m_List, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_SAVE, _("Save...")), 0, wxRIGHT, 8);
    auto* retry = new wxButton(this, ID_SELECT_FOR_RETRY, _("Select for Retry"));
    // Without a device worth retrying the event would carry an empty list, so the button is
    // disabled.
    retry->Enable(!DevicesToRetry(m_Records).empty());
    buttons->Add(retry, 0);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CLOSE, _("Close")), 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // Escape acts as a click on Close, and as the affirmative button Close ends the modal loop
    // without a handler of its own.
    SetEscapeId(wxID_CLOSE);
    SetAffirmativeId(wxID_CLOSE);
    SetSizer(sizer);
    Bind(wxEVT_BUTTON, &bxRunResultsDialog::OnSave, this, ID_SAVE);
    Bind(wxEVT_BUTTON, &bxRunResultsDialog::OnSelectForRetry, this, ID_SELECT_FOR_RETRY);
    FitToContent();
    CentreOnParent();
}

wxString bxRunResultsDialog::GetCountsText() const { return m_Counts->GetLabel(); }

void bxRunResultsDialog::FillList()
{
    for (int column = 0; column < COLUMN_COUNT; ++column)
        m_List->AppendColumn(ColumnTitle(column), column == SECONDS ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT);
    for (size_t row = 0; row < m_Records.size(); ++row) {
        // InsertItem creates the row together with its first cell; SetItem can only fill cells of
        // a row that exists, so the other columns follow.
        m_List->InsertItem(long(row), CellText(m_Records[row], 0));
        for (int column = 1; column < COLUMN_COUNT; ++column)
            m_List->SetItem(long(row), column, CellText(m_Records[row], column));
    }
    // Each column as wide as its widest text or its title.
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        int width = m_List->GetTextExtent(ColumnTitle(column)).GetWidth();
        for (const bxUpdateRecord& record : m_Records)
            width = std::max(width, m_List->GetTextExtent(CellText(record, column)).GetWidth());
        // The extra 24 units leave room for the margins around the text, which GetTextExtent does
        // not include.
        m_List->SetColumnWidth(column, width + FromDIP(24));
    }
}

void bxRunResultsDialog::FitToContent()
{
    // Every column and row when they fit, else as much as the screen holds
    // (the list scrolls); never narrower than the buttons and the counts.
    int width = 0;
    for (int column = 0; column < COLUMN_COUNT; ++column)
        width += m_List->GetColumnWidth(column);
    wxRect row;
    // Stands in for the row height when the list is empty and has no item to measure.
    int rowHeight = FromDIP(24);
    if (m_List->GetItemCount() > 0 && m_List->GetItemRect(0, row))
        rowHeight = row.height;
    const int rows = std::max(int(m_Records.size()), 3);
    // Two rows more than the records leave room for the header and a scroll bar. Ten records at 20
    // pixels a row ask for 240 pixels; fewer than three records are sized as three.
    const wxSize listSize(width + FromDIP(24), rowHeight * (rows + 2));
    m_List->SetMinSize(listSize);
    // The list's minimum size is set twice. With the full size in place CalcMin gives the size the
    // dialog would like; the small one set next gives the limit to which the user may shrink it.
    // Adding GetSize() minus GetClientSize() accounts for the frame and title bar in both.
    wxSize wanted = GetSizer()->CalcMin() + (GetSize() - GetClientSize());
    m_List->SetMinSize(wxSize(FromDIP(320), rowHeight * 4));
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(GetParent() ? GetParent() : this)).GetClientArea();
    wanted.x = std::min(wanted.x, screen.width);
    wanted.y = std::min(wanted.y, screen.height);
    SetMinSize(GetSizer()->CalcMin() + (GetSize() - GetClientSize()));
    SetSize(wanted);
}

// Outcomes not listed here, including any added to the enum later, count as not worth retrying.
bool bxRunResultsDialog::IsWorthRetrying(bxUpdateOutcome outcome)
{
    switch (outcome) {
    case bxUpdateOutcome::Failed:
    case bxUpdateOutcome::NotTried:
    case bxUpdateOutcome::Interrupted:
    case bxUpdateOutcome::Unconfirmed:
    case bxUpdateOutcome::Mismatch: return true;
    default: return false;
    }
}

std::vector<wxString> bxRunResultsDialog::DevicesToRetry(const std::vector<bxUpdateRecord>& records)
{
    std::vector<wxString> devices;
    // The order of the run is kept, and the IP address stands in only where the MAC text is empty.
    for (const bxUpdateRecord& record : records)
        if (IsWorthRetrying(record.outcome))
            devices.push_back(record.macText.empty() ? record.addressText : record.macText);
    return devices;
}

bool bxRunResultsDialog::Save(const std::vector<bxUpdateRecord>& records, const wxString& path, std::string& error)
{
    std::string text;
    // The comparison ignores case, so "run.JSON" gives the report too; any other extension, or
    // none, gives CSV.
    if (wxFileName(path).GetExt().Lower() == "json") {
        // The report names one image for the whole run, taken from the first record; without
        // records a default image is used.
        const bxUpdateImage image = records.empty() ? bxUpdateImage() : records.front().image;
        // Indented by two spaces. The replace handler puts a substitute character where a text is
        // not valid UTF-8; the default handler would throw instead.
        text = bxUpdateReportJson(records, bxUtf8(image.file), image.crc32)
                   .dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
               "\n";
    } else {
        // The header line is written even when there are no records.
        text = bxCsvLine(bxUpdateRecordCsvHeader());
        for (const bxUpdateRecord& record : records)
            text += bxCsvLine(bxUpdateRecordCsvFields(record));
    }
    return bxWriteWholeFile(path, text, error);
}

void bxRunResultsDialog::OnSave(wxCommandEvent&)
{
    // Save goes by the extension of the returned path, not by the filter picked in the file
    // dialog. An empty path means the user cancelled.
    const wxString path = bxGetUserInterface().ChooseFileToSave(
        this, _("Save the results"), wxString(), "update-results.csv",
        _("CSV files (*.csv)|*.csv|JSON files (*.json)|*.json"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "results_save");
    if (path.empty())
        return;
    std::string error;
    if (!Save(m_Records, path, error))
        bxGetUserInterface().ShowMessage(
            wxString::Format(_("The results could not be saved to %s: %s"), path, wxString::FromUTF8(error.c_str())),
            _("Update Results"), wxOK | wxICON_ERROR, this);
}

void bxRunResultsDialog::OnSelectForRetry(wxCommandEvent&)
{
    wxString devices;
    // Each device ends with a line break, the last one included, so a receiver splitting the
    // string must expect an empty piece at the end.
    for (const wxString& device : DevicesToRetry(m_Records))
        devices += device + "\n";
    wxCommandEvent event(bxEVT_SELECT_FOR_RETRY);
    event.SetString(devices);
    // ProcessEvent runs the parent's handler at once, so the selection is made before the modal
    // loop ends.
    if (GetParent())
        GetParent()->GetEventHandler()->ProcessEvent(event);
    // The modal loop returns this id, which lets the caller tell a retry from a plain Close.
    EndModal(ID_SELECT_FOR_RETRY);
}
