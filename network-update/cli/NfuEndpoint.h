// nfu's endpoint: the program's endpoint, counting what it sends, so that
// nfu can tell a network it cannot reach (no route) from devices that do
// not answer, and say so once in its own words.
#pragma once

#include "common/endpoint/UpdateSocket.h"

#include <set>
#include <string>

class bxNfuEndpoint : public bxUpdateSocket {
public:
    bool Send(const void* data, size_t length, const wxString& host) override;
    using bxEndpointContext::Send;

    struct Sends {
        size_t sent = 0;
        size_t failed = 0;
    };
    const Sends& GetSends() const { return m_Sends; }
    // Forgets what was counted so far.
    void ResetSends();
    // The destinations a send to failed since the last reset, and which of
    // them no route leads to (asked of the system's routing table).
    const std::set<std::string>& GetFailedHosts() const { return m_FailedHosts; }
    std::set<std::string> UnroutedHosts() const;

private:
    Sends m_Sends;
    std::set<std::string> m_FailedHosts;
};

// Whether the system has a route to `host` for a datagram to port 6464
// (what connect() of a datagram socket finds out without sending).
bool bxHasRouteTo(const std::string& host);
