#include "Object/ObjectWithReference.h"

#include <wx/listimpl.cpp>

#include <algorithm>
#include <iterator>
#include <vector>

WX_DEFINE_LIST(bxEventHandlerList);

wxDEFINE_EVENT(bxEVT_OBJECT_DESTROYED, wxCommandEvent);
wxDEFINE_EVENT(bxEVT_POOL, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(bxObjectWithReference, bxObject);

namespace {

// wxEvtHandler keeps its queue to itself and asserts when it is asked to
// process an empty one; a derived class may name the (protected) queue.
struct PendingQueue : wxEvtHandler {
    static bool NotEmpty(const wxEvtHandler* handler)
    {
        const wxList* queue = handler->*(&PendingQueue::m_pendingEvents);
        return queue && !queue->IsEmpty();
    }
};

bool HasPendingEvents(const wxEvtHandler* handler) { return PendingQueue::NotEmpty(handler); }

}  // namespace

bxObjectWithReference::bxObjectWithReference() = default;

bxObjectWithReference::~bxObjectWithReference()
{
    // The subclass parts are gone already: this is the base's own notification.
    bxObjectWithReference::SendEvent(bxEVT_OBJECT_DESTROYED, nullptr, -1, wxString());
    m_EventHandlers.Clear();
}

wxCommandEvent bxObjectWithReference::MakeEvent(wxEventType type, void* clientData, int code,
                                                const wxString& text)
{
    wxCommandEvent event(type, -1);
    event.SetEventObject(this);
    event.SetClientData(clientData);
    event.SetInt(code);
    event.SetString(text);
    return event;
}

void bxObjectWithReference::SendEvent(wxEventType type, void* clientData, int code, const wxString& text)
{
    if (m_EventHandlers.IsEmpty())
        return;
    wxCommandEvent event = MakeEvent(type, clientData, code, text);
    // The copy of the list; a few listeners (the usual case) fit on the stack.
    wxEvtHandler* few[8];
    std::vector<wxEvtHandler*> many;
    wxEvtHandler** listeners = few;
    const size_t count = m_EventHandlers.GetCount();
    if (count > std::size(few)) {
        many.assign(m_EventHandlers.begin(), m_EventHandlers.end());
        listeners = many.data();
    } else {
        std::copy(m_EventHandlers.begin(), m_EventHandlers.end(), few);
    }
    for (size_t i = 0; i < count; ++i)
        listeners[i]->ProcessEvent(event);
}

void bxObjectWithReference::PostEvent(wxEventType type, void* clientData, int code, const wxString& text)
{
    const wxCommandEvent event = MakeEvent(type, clientData, code, text);
    for (wxEvtHandler* handler : m_EventHandlers)
        handler->AddPendingEvent(event);
}

void bxObjectWithReference::OnReferenceHook(void*) {}

void bxObjectWithReference::AddEventHandler(wxEvtHandler* handler)
{
    if (handler && !m_EventHandlers.Member(handler))
        m_EventHandlers.Append(handler);
}

bool bxObjectWithReference::RemoveEventHandler(wxEvtHandler* handler)
{
    if (!handler)
        return false;
    return m_EventHandlers.DeleteObject(handler);
}

void bxObjectWithReference::RemoveAllEventHandlers() { m_EventHandlers.Clear(); }

bool bxObjectWithReference::HasEventHandler(const wxEvtHandler* handler) const
{
    return handler && m_EventHandlers.Member(handler);
}

void bxObjectWithReference::ProcessPendingEvents()
{
    // Handlers run here and may change the listener list.
    std::vector<wxEvtHandler*> listeners(m_EventHandlers.begin(), m_EventHandlers.end());
    for (wxEvtHandler* handler : listeners)
        if (HasPendingEvents(handler))  // the toolkit asserts when there are none
            handler->ProcessPendingEvents();
}

void bxObjectWithReference::DeletePendingEvents()
{
    for (wxEvtHandler* handler : m_EventHandlers)
        handler->DeletePendingEvents();
}
