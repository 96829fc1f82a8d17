// What one simulated device is and how it misbehaves.
#pragma once

#include "devsim/Wire.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace devsim {

// Faults on demand. Opcodes are those of the protocol; both variants of an
// acknowledgement count as one (see CanonicalOpcode).
struct Faults {
    // Probability (0..1) that a datagram of this opcode is lost: a request is dropped on arrival
    // (the device never sees it), a reply is dropped instead of being sent.
    std::map<uint16_t, double> loss;
    int delayMs = 0;                          // every reply waits this long
    std::map<uint16_t, int> opcodeDelayMs;    // replies of this opcode wait this long instead
    int jitterMs = 0;                         // plus a random 0..jitterMs (spreads discovery replies)
    std::set<uint16_t> duplicate;             // replies of these opcodes are sent twice
    std::set<uint16_t> silent;                // requests of these opcodes are ignored: no action, no answer
    int eraseMs = 0;                          // an erase takes this long before it is acknowledged
    int rebootMs = 1000;                      // after a finish the device is offline this long; < 0: for good
    int wrongPlatform = -1;                   // >= 0: platform reported to a unicast info request (the check
                                              // before a transfer) instead of the device's own
    std::map<uint16_t, int> opcodeJitterMs;   // replies of this opcode wait a random 0..ms more (besides jitterMs)

    // Write acknowledgements carry no block number: these make one arrive late, after that of a
    // later copy. Blocks are numbered as on the wire (2: the first 256 bytes).
    // The acknowledgement of the first copy of each of these blocks taken after an erase is held
    // back; it leaves lateAckMs after the acknowledgement of the next copy of the same block, or
    // kLateAckReleaseMs after the first copy arrived if no further copy comes.
    std::set<uint32_t> lateAck;
    int lateAckMs = 30;
    static constexpr int kLateAckReleaseMs = 7000;
    // The first copy of each of these blocks after an erase is lost on arrival.
    std::set<uint32_t> loseFirst;
    bool loseFirstFinish = false;             // and the first finish after a connect
    // > 0: the second erase copy after a connect is handled this long after it arrived (it erases
    // again then, wiping what was written meanwhile, and is acknowledged as any erase).
    int eraseLateMs = 0;
    bool noFirmwareAfter = false;             // back from the reboot after an update without firmware
};

enum class MacAnswer { Ok, Failed };

struct DeviceConfig {
    std::string name = "Device";              // at most 18 bytes go on the wire
    std::string firmware = "1.0.0";
    bool hasFirmware = true;                  // false: the firmware field starts with 0xFF ("no firmware")
    bool firmwarePrefix = true;               // the firmware text goes out after the bytes 55 AA
    std::string nextFirmware;                 // reported after an update; empty: "CRC " + the image's CRC-32
    uint16_t serial = 1;                      // 0xFFFF: none
    uint16_t platform = 1;
    std::array<uint8_t, 6> mac{{0x00, 0x50, 0xC2, 0x00, 0x00, 0x01}};
    uint32_t address = 0;                     // where it answers in the lab (host order)
    int prefix = 24;                          // of that address on its interface
    uint32_t staticAddress = 0;               // configured static address; 0: dynamic addressing
    uint32_t staticMask = 0;
    uint32_t gateway = 0;                     // non-zero: the info reply carries it (186 bytes)
    std::string interfaceName;                // the interface holding its address; empty: someone else adds it
    int screenWidth = 128;
    int screenHeight = 64;
    uint16_t eraseAck = OP_ERASE_ACK;         // or OP_ERASE_ACK_2
    uint16_t writeAck = OP_WRITE_ACK;         // or OP_WRITE_ACK_2
    MacAnswer macAnswer = MacAnswer::Ok;
    Faults faults;
};

}  // namespace devsim
