/*
 * Formats a log entry as one line of text, with the arrow pointing from sender to receiver for
 * datagrams and the plain text for events.
 */
#include "devsim/LogEntry.h"

#include <cstdio>

namespace devsim {

std::string FormatLogEntry(const LogEntry& e)
{
    char time[32];
    // Milliseconds become seconds: 1500 prints as 1.500.
    std::snprintf(time, sizeof time, "%.3f", e.timeMs / 1000.0);
    std::string peer = Dotted(e.peer) + ":" + std::to_string(e.peerPort);
    switch (e.kind) {
    case LogEntry::Kind::Received:
        return std::string(time) + " rx " + peer + " > " + Dotted(e.local) + " " + OpcodeName(e.Opcode()) + " [" +
               std::to_string(e.data.size()) + "] " + HexBytes(e.data);
    case LogEntry::Kind::Sent:
        return std::string(time) + " tx " + Dotted(e.local) + " > " + peer + " " + OpcodeName(e.Opcode()) + " [" +
               std::to_string(e.data.size()) + "] " + HexBytes(e.data);
    case LogEntry::Kind::Event:
        break;
    }
    // Events leave the switch to end here, without peer or opcode.
    return std::string(time) + " ev " + Dotted(e.local) + " " + e.text;
}

}  // namespace devsim
