// An update endpoint for tests: its timer is stopped (tests call Tick), and
// what it sends is recorded instead of sent, unless a test lets it through.
#pragma once

#include "common/endpoint/UpdateSocket.h"

#include <vector>

namespace nfutest {

struct SentDatagram {
    std::vector<uint8_t> bytes;
    wxString host;
    int tick = 0;  // the endpoint's tick count when it was sent

    uint16_t Opcode() const { return bytes.size() >= 6 ? uint16_t((bytes[4] << 8) | bytes[5]) : 0; }
};

class RecordingEndpoint : public bxUpdateSocket {
public:
    RecordingEndpoint() { StopTimer(); }

    bool Send(const void* data, size_t length, const wxString& host) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        sent.push_back({std::vector<uint8_t>(bytes, bytes + length), host, ticks});
        return sendForReal ? bxUpdateSocket::Send(data, length, host) : true;
    }

    // Ticks `count` times, counting them. After each tick the boxes it
    // raised are shown, as the event loop would show them.
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            ++ticks;
            Tick();
            ShowQueuedPrompts();
        }
    }

    // Hands over one received datagram and then shows the boxes it raised.
    void Deliver(const uint8_t* data, size_t length, uint32_t source)
    {
        OnDatagram(data, length, source);
        ShowQueuedPrompts();
    }

    // The datagrams sent with this opcode, in order.
    std::vector<SentDatagram> SentWith(uint16_t opcode) const
    {
        std::vector<SentDatagram> found;
        for (const SentDatagram& datagram : sent)
            if (datagram.Opcode() == opcode)
                found.push_back(datagram);
        return found;
    }

    // The endpoint's clock moves with the test's ticks, 100 ms each.
    double SteadyMilliseconds() const override { return ticks * 100.0; }

    using bxUpdateSocket::SetInterfaces;
    using bxUpdateSocket::SetState;

    std::vector<SentDatagram> sent;
    bool sendForReal = false;
    int ticks = 0;
};

}  // namespace nfutest
