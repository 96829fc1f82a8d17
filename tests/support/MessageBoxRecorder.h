// Answers the modal dialogs that code under test opens, and records the
// message boxes among them, so tests can check exact texts and captions.
#pragma once

#include <wx/modalhook.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <vector>

class wxDialog;

namespace nfutest {

struct ShownMessage {
    wxString message;
    wxString caption;
    long style = 0;  // the message dialog style: buttons and icon flags
};

class MessageBoxRecorder : public wxModalDialogHook {
public:
    // Message boxes are answered with the queued answers first, then with
    // the default answer (a dialog id such as wxID_OK, wxID_YES, wxID_NO).
    explicit MessageBoxRecorder(int defaultAnswer = wxID_OK);
    ~MessageBoxRecorder() override;

    void QueueAnswer(int dialogId) { m_answers.push_back(dialogId); }

    // Other modal dialogs go to this handler, which may work with the dialog
    // and returns the id it ends with; without one they end with wxID_CANCEL.
    void SetDialogHandler(std::function<int(wxDialog*)> handler) { m_handler = std::move(handler); }

    const std::vector<ShownMessage>& Messages() const { return m_messages; }
    const std::vector<wxString>& OtherDialogTitles() const { return m_otherTitles; }
    void Clear();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    int m_defaultAnswer;
    std::deque<int> m_answers;
    std::function<int(wxDialog*)> m_handler;
    std::vector<ShownMessage> m_messages;
    std::vector<wxString> m_otherTitles;
};

}  // namespace nfutest
