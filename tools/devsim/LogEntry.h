// One line of the simulator's log: a datagram received or sent, or an event
// of a device (an erase, a finished image, a lost datagram...).
#pragma once

#include "devsim/Wire.h"

#include <string>

namespace devsim {

struct LogEntry {
    enum class Kind { Received, Sent, Event };

    double timeMs = 0;     // since the simulator started
    Kind kind = Kind::Event;
    uint32_t peer = 0;     // the program's side: sender of a received datagram, receiver of a sent one
    uint16_t peerPort = 0;
    uint32_t local = 0;    // received: the address it was sent to (a device or a broadcast address);
                           // sent and events: the device's address
    Bytes data;            // the whole datagram (empty for events)
    std::string text;      // events only

    uint16_t Opcode() const { return data.size() >= 6 ? Get16(data, 4) : 0; }
};

// "12.345 rx 10.77.0.1:6464 > 255.255.255.255 info [8] 12 34 56 78 00 10 00 00"
// "12.346 tx 10.77.0.10 > 10.77.0.1:6464 info-reply [62] 12 34 ..."
// "12.400 ev 10.77.0.10 erase word 00000000, 0 ms"
std::string FormatLogEntry(const LogEntry& entry);

}  // namespace devsim
