// "Update Journal": the records of the update journal, newest first, in a
// filter list (the filter field narrows them as it narrows the devices).
#pragma once

#include "Object/Pool.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class bxFilterList;
class wxStaticText;

class bxJournalDialog : public wxDialog {
public:
    // Reads the journal at `path`; what could not be read is said above the list.
    bxJournalDialog(wxWindow* parent, const std::string& path);
    ~bxJournalDialog() override;

    bxFilterList* GetList() const { return m_List; }
    // The notes about lines that were skipped, and why the journal could not be read.
    const std::vector<std::string>& GetNotes() const { return m_Notes; }

private:
    bxPool m_Rows;
    bxFilterList* m_List = nullptr;
    std::vector<std::string> m_Notes;
};
