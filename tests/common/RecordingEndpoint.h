// An update endpoint for tests: its timer is stopped (tests call Tick), and
// what it sends is recorded instead of sent, unless a test lets it through.
#pragma once

#include "common/UpdateSocket.h"

#include <vector>

namespace nfutest {

struct SentDatagram {
    std::vector<uint8_t> bytes;
    wxString host;
};

class RecordingEndpoint : public bxUpdateSocket {
public:
    explicit RecordingEndpoint(wxWindow* owner = nullptr) : bxUpdateSocket(owner, 6002) { StopTimer(); }

    bool Send(const void* data, size_t length, const wxString& host) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({std::vector<uint8_t>(bytes, bytes + length), host});
        return sendForReal ? bxUpdateSocket::Send(data, length, host) : true;
    }

    std::vector<SentDatagram> sent;
    bool sendForReal = false;
};

}  // namespace nfutest
