// "Update Results": the end of an update run. The counts above a list of the
// run's devices (name, address, serial, firmware before and after, result,
// message, seconds), with "Save..." (the records as CSV or as the JSON report
// nfu writes), "Select for Retry" and Close.
#pragma once

#include "common/support/UpdateRecord.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxListView;
class wxStaticText;

// Sent to the dialog's parent by "Select for Retry": GetString() holds the
// devices to select, one per line (MAC address, or IP address where the MAC
// address is not known).
wxDECLARE_EVENT(bxEVT_SELECT_FOR_RETRY, wxCommandEvent);

class bxRunResultsDialog : public wxDialog {
public:
    enum Column { NAME, IP_ADDRESS, SERIAL, FIRMWARE_BEFORE, FIRMWARE_AFTER, RESULT, MESSAGE, SECONDS, COLUMN_COUNT };
    enum { ID_SAVE = wxID_HIGHEST + 700, ID_SELECT_FOR_RETRY };

    bxRunResultsDialog(wxWindow* parent, const std::vector<bxUpdateRecord>& records);

    wxListView* GetList() const { return m_List; }
    wxString GetCountsText() const;

    // Whether a device with this result is worth another try: failed, not
    // tried, interrupted, unconfirmed, mismatch (an unsuitable one is not).
    static bool IsWorthRetrying(bxUpdateOutcome outcome);
    // The devices "Select for Retry" selects, as the event names them.
    static std::vector<wxString> DevicesToRetry(const std::vector<bxUpdateRecord>& records);
    // Writes the records to `path`: JSON (the report) when it ends in
    // ".json", else CSV. False with the reason.
    static bool Save(const std::vector<bxUpdateRecord>& records, const wxString& path, std::string& error);

private:
    void FillList();
    void FitToContent();
    void OnSave(wxCommandEvent& event);
    void OnSelectForRetry(wxCommandEvent& event);

    std::vector<bxUpdateRecord> m_Records;
    wxStaticText* m_Counts = nullptr;
    wxListView* m_List = nullptr;
};
