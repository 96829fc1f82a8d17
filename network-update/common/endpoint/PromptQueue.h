// What the update endpoint has to tell or ask the user while it handles a
// datagram or a timer tick. A box opened right there would run its nested
// event loop inside the socket or timer callback; on GTK that callback's
// source is then not dispatched again until the box closes, so the run would
// stall (and fail on its time-outs) while a person reads the box. Prompts
// raised here are shown from the event loop once the callback has returned,
// one at a time and in the order raised, while the endpoint goes on.
#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include <deque>
#include <functional>
#include <memory>

class bxPromptQueue : public wxEvtHandler {
public:
    using Prompt = std::function<void()>;

    bxPromptQueue() = default;
    ~bxPromptQueue() override;
    bxPromptQueue(const bxPromptQueue&) = delete;
    bxPromptQueue& operator=(const bxPromptQueue&) = delete;

    // Queues a message box (through the installed user interface, without
    // parent). A message whose text and caption already wait in the queue is
    // not queued twice.
    void Tell(const wxString& message, const wxString& caption, long style);
    // Queues any other interaction, such as a file dialog and what follows it.
    void Raise(Prompt prompt);

    // Shows every waiting prompt, in order. Called from the event loop after
    // a prompt was raised; tests call it where the event loop would. Does
    // nothing while a prompt is being shown further up the stack (its nested
    // loop comes back here, and the outer call goes on with the queue).
    void ShowPending();

    bool IsEmpty() const { return m_Prompts.empty(); }
    size_t GetCount() const { return m_Prompts.size(); }
    bool IsShowing() const { return m_Showing; }

private:
    struct Entry {
        wxString key;  // text and caption of a message; empty for other prompts
        Prompt show;
    };
    void Push(Entry entry);

    std::deque<Entry> m_Prompts;
    bool m_Showing = false;
    bool m_Scheduled = false;
    // Cleared by the destructor: a prompt's nested loop may outlive the queue.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
