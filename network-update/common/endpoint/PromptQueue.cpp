/*
 * Defers boxes to the event loop: Tell and Raise go through Push, which schedules one ShowPending,
 * and that call drains the queue.
 */
#include "common/endpoint/PromptQueue.h"

#include "common/endpoint/UserInterface.h"

bxPromptQueue::~bxPromptQueue() { *m_Alive = false; }

void bxPromptQueue::Tell(const wxString& message, const wxString& caption, long style)
{
    const wxString key = caption + '\n' + message;
    for (const Entry& waiting : m_Prompts)
        if (waiting.key == key)
            return;
    Push({key, [message, caption, style] { bxGetUserInterface().ShowMessage(message, caption, style, nullptr); }});
}

void bxPromptQueue::Raise(Prompt prompt) { Push({wxString(), std::move(prompt)}); }

void bxPromptQueue::Push(Entry entry)
{
    m_Prompts.push_back(std::move(entry));
    // A drain that is running or scheduled will reach this entry too.
    if (m_Showing || m_Scheduled)
        return;
    m_Scheduled = true;
    CallAfter(&bxPromptQueue::ShowPending);
}

void bxPromptQueue::ShowPending()
{
    m_Scheduled = false;
    if (m_Showing)
        return;
    const std::shared_ptr<bool> alive = m_Alive;
    m_Showing = true;
    while (!m_Prompts.empty()) {
        // Taken off the queue first, because show may run a nested loop that pushes more entries.
        const Prompt show = std::move(m_Prompts.front().show);
        m_Prompts.pop_front();
        show();
        // Once the destructor has run, only this local flag may still be read.
        if (!*alive)
            return;
    }
    m_Showing = false;
}
