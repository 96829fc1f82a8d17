/*
 * Answers modal dialogs from a wxWidgets modal hook: the id returned by Enter ends the dialog
 * before it is shown, so no test waits for a user.
 */
#include "support/MessageBoxRecorder.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace nfutest {

MessageBoxRecorder::MessageBoxRecorder(int defaultAnswer) : m_defaultAnswer(defaultAnswer)
{
    Register();
}

MessageBoxRecorder::~MessageBoxRecorder() { Unregister(); }

// Unused answers are dropped along with the records, but the default answer and the dialog handler
// stay in force.
void MessageBoxRecorder::Clear()
{
    m_messages.clear();
    m_otherTitles.clear();
    m_answers.clear();
}

int MessageBoxRecorder::Enter(wxDialog* dialog)
{
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        m_messages.push_back({box->GetMessage(), box->GetCaption(), box->GetMessageDialogStyle()});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return m_defaultAnswer;
    }
    m_otherTitles.push_back(dialog->GetTitle());
    return m_handler ? m_handler(dialog) : wxID_CANCEL;
}

}  // namespace nfutest
