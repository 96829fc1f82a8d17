// What the parts of the update endpoint (discovery, the update run, the
// device commands) share of it: the one way out, the pool of devices, the
// prompts it raises, its listener, its clock, its interfaces and its state
// machine. bxUpdateSocket is the one implementation; the parts know only this.
#pragma once

#include "common/endpoint/EndpointState.h"
#include "common/protocol/ProtocolRequests.h"

#include <wx/string.h>

#include <cstddef>

class bxEndpointListener;
class bxPool;
class bxPromptQueue;
struct bxInterfaceLists;

class bxEndpointContext {
public:
    virtual ~bxEndpointContext() = default;

    // Sends one datagram to `host` at port 6464; true when the socket
    // reports no error.
    virtual bool Send(const void* data, size_t length, const wxString& host) = 0;
    bool Send(const bxProtocol::Datagram& datagram, const wxString& host)
    {
        return Send(datagram.data(), datagram.size(), host);
    }
    // Sends to 255.255.255.255 and then to every broadcast address of the
    // usable interfaces, each `times` times.
    virtual void SendToAllBroadcasts(const bxProtocol::Datagram& datagram, int times) = 0;

    // The pool that holds the devices, or null.
    virtual bxPool* GetPool() const = 0;
    // Boxes and dialogs to show once the current callback has returned.
    virtual bxPromptQueue& GetPrompts() = 0;
    // A message box with the caption "Message", through the prompt queue.
    virtual void Tell(const wxString& message) = 0;
    // Null when nobody follows the endpoint.
    virtual bxEndpointListener* GetListener() const = 0;
    // Milliseconds on a clock that only moves forward (tests give one that
    // moves with their ticks).
    virtual double SteadyMilliseconds() const = 0;
    virtual const bxInterfaceLists& GetInterfaces() const = 0;
    virtual bxEndpointMachine& GetMachine() = 0;
};
