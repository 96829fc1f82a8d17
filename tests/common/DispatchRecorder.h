// An endpoint for tests that records which handler each received datagram
// reached, with its source and bytes, instead of acting on it.
#pragma once

#include "RecordingEndpoint.h"

#include <string>
#include <vector>

namespace nfutest {

struct HandledDatagram {
    // The name given by the override that ran, without its "Handle" prefix: HandleEraseAck gives
    // "EraseAck".
    std::string handler;
    uint32_t source;
    std::vector<uint8_t> bytes;
};

// The overrides replace the base handlers without calling them, so a datagram that reaches one
// adds an entry to `handled` and has none of that handler's own effects. Entries stand in the
// order the handlers ran.
class DispatchRecorder : public RecordingEndpoint {
public:
    std::vector<HandledDatagram> handled;

protected:
    void Record(const char* handler, const bxReceivedDatagram& d)
    {
        // The bytes are copied from data to data + length, so an entry stays valid after the
        // datagram and its buffer are gone.
        handled.push_back({handler, d.GetSource(), std::vector<uint8_t>(d.GetData(), d.GetData() + d.GetLength())});
    }
    void HandleInfoReply(const bxReceivedDatagram& d) override { Record("InfoReply", d); }
    void HandleConnectAck(const bxReceivedDatagram& d) override { Record("ConnectAck", d); }
    void HandleFinishAck(const bxReceivedDatagram& d) override { Record("FinishAck", d); }
    void HandleMacSerialSucceeded(const bxReceivedDatagram& d) override { Record("MacSerialSucceeded", d); }
    void HandleMacSerialFailed(const bxReceivedDatagram& d) override { Record("MacSerialFailed", d); }
    void HandleEraseAck(const bxReceivedDatagram& d) override { Record("EraseAck", d); }
    void HandleWriteAck(const bxReceivedDatagram& d) override { Record("WriteAck", d); }
    void HandleScreenshot(const bxReceivedDatagram& d) override { Record("Screenshot", d); }
};

}  // namespace nfutest
