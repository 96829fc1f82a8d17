// An object that keeps a list of listeners (event handlers that want to hear
// about it) and notifies all of them at once with one command event. The
// object never owns its listeners; its destruction is announced to each of
// them with bxEVT_OBJECT_DESTROYED so that they can drop their pointers.
#pragma once

#include "Object/Object.h"

#include <wx/event.h>
#include <wx/list.h>

// A non-owning list of listeners, in registration order.
WX_DECLARE_LIST(wxEvtHandler, bxEventHandlerList);

// The sender is being destroyed: client data null, code -1, text empty.
wxDECLARE_EVENT(bxEVT_OBJECT_DESTROYED, wxCommandEvent);
// A pool's contents changed; the event's integer says how (see Pool.h).
wxDECLARE_EVENT(bxEVT_POOL, wxCommandEvent);

class bxObjectWithReference : public bxObject {
public:
    bxObjectWithReference();
    ~bxObjectWithReference() override;

    // Notifies every listener at once, inside this call. The listeners are
    // called over a copy of the list, so a listener may add or remove
    // listeners (itself included); that takes effect for the next event.
    virtual void SendEvent(wxEventType type, void* clientData, int code, const wxString& text);
    // Queues the event for every listener; each receives it from the event loop.
    virtual void PostEvent(wxEventType type, void* clientData, int code, const wxString& text);
    // An extension point for subclasses; does nothing here.
    virtual void OnReferenceHook(void* argument);

    // Appends the handler unless it is already listed.
    void AddEventHandler(wxEvtHandler* handler);
    // Removes the first entry of the handler; false when it was not listed.
    bool RemoveEventHandler(wxEvtHandler* handler);
    // Forgets every listener; the handlers themselves are untouched.
    void RemoveAllEventHandlers();

    bool HasEventHandler(const wxEvtHandler* handler) const;
    const bxEventHandlerList& GetEventHandlers() const { return m_EventHandlers; }

    void ProcessPendingEvents();
    void DeletePendingEvents();

    // An event handler that lives and dies with the object; free for the
    // subclass to bind to.
    wxEvtHandler& GetOwnEventHandler() { return m_OwnEventHandler; }

protected:
    wxCommandEvent MakeEvent(wxEventType type, void* clientData, int code, const wxString& text);

private:
    wxEvtHandler m_OwnEventHandler;
    bxEventHandlerList m_EventHandlers;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(bxObjectWithReference);
};
