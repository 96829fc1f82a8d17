// A user interface for the device dialogs' tests: records the messages and
// the file dialogs asked for, and answers file dialogs with a queued path.
#pragma once

#include "common/endpoint/UserInterface.h"

#include <deque>
#include <vector>

namespace dialogtest {

struct AskedFile {
    wxString message;
    wxString wildcard;
    long style = 0;
    wxString name;
};

struct Message {
    wxString text;
    wxString caption;
};

class DialogUserInterface : public bxUserInterface {
public:
    DialogUserInterface() { bxSetUserInterface(this); }
    ~DialogUserInterface() override { bxSetUserInterface(nullptr); }

    // The answers of the next file dialogs; the empty text means Cancel,
    // and so does a file dialog without a queued answer.
    void QueueFile(const wxString& path) { files.push_back(path); }

    int ShowMessage(const wxString& text, const wxString& caption, long, wxWindow*) override
    {
        messages.push_back({text, caption});
        return wxOK;
    }

    wxString ChooseFileToOpen(wxWindow*, const wxString& message, const wxString&, const wxString&,
                              const wxString& wildcard, long style, const wxString& name) override
    {
        asked.push_back({message, wildcard, style, name});
        if (files.empty())
            return wxString();
        const wxString path = files.front();
        files.pop_front();
        return path;
    }

    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }

    std::deque<wxString> files;
    std::vector<AskedFile> asked;
    std::vector<Message> messages;
};

}  // namespace dialogtest
