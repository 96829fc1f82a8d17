/*
 * Loads the update journal once, in the constructor, and shows it as rows of a filterable list.
 * Problems with reading do not stop the dialog: they are collected in m_Notes and shown under the
 * record count. The list works directly on the rows in m_Rows, so the pool is filled before the
 * list is created and emptied after the list is gone.
 */
#include "app/JournalDialog.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Lists/FilterList.h"
#include "app/UpdateRecordRow.h"
#include "common/support/UpdateJournal.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

bxJournalDialog::bxJournalDialog(wxWindow* parent, const std::string& path)
    : wxDialog(parent, wxID_ANY, _("Update Journal"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "journal"),
      m_Rows(INT32_MAX)
{
    std::vector<bxUpdateJournal::Entry> entries;
    std::string error;
    if (path.empty())
        m_Notes.push_back(bxUtf8(_("The update journal has no folder: neither XDG_STATE_HOME nor HOME is set.")));
    else if (!bxUpdateJournal::Read(path, entries, m_Notes, error))
        m_Notes.push_back(error);
    // Newest first: the journal is oldest first.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        m_Rows.Add(new bxUpdateRecordRow(*entry), false, true);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxString where = wxString::Format(_("%u records in %s"), unsigned(entries.size()), wxString::FromUTF8(path.c_str()));
    for (const std::string& note : m_Notes)
        where += "\n" + wxString::FromUTF8(note.c_str());
    sizer->Add(new wxStaticText(this, wxID_ANY, where), 0, wxALL, 8);
    m_List = new bxFilterList(this, wxID_ANY, &m_Rows, nullptr, _("Update Journal"));
    // A default row that only tells the list which columns to build; it is not added to m_Rows.
    bxUpdateRecordRow prototype;
    m_List->SetColumnsFromObject(&prototype);
    m_List->RebuildRows();
    m_List->GetListCtrl()->SortByColumn(bxUpdateRecordRow::STARTED, false);
    sizer->Add(m_List, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 8);
    SetEscapeId(wxID_CLOSE);
    SetSizer(sizer);
    // Wide enough for the columns, within the screen.
    const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(parent ? parent : this)).GetClientArea();
    // A 1920 by 1080 area gives 1200 by 640, while 1280 by 800 gives 1152 by 600.
    SetSize(wxSize(std::min(screen.width * 9 / 10, 1200), std::min(screen.height * 3 / 4, 640)));
    CentreOnParent();
}

// Members are destroyed before wxDialog deletes its child windows, so without the explicit delete
// the list would outlive m_Rows.
bxJournalDialog::~bxJournalDialog()
{
    // The list goes first: it listens to the rows.
    delete m_List;
    m_List = nullptr;
    m_Rows.Clear(false, true, false);
}
