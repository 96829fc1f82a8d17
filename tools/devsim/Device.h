// One simulated device: its side of every exchange of the update protocol.
// Pure logic without sockets: the simulator hands it the requests addressed
// to it (by its address or by broadcast) and sends what it answers.
#pragma once

#include "devsim/DeviceConfig.h"
#include "devsim/DisplayPicture.h"
#include "devsim/Wire.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace devsim {

// What a device holds after a finish: the blocks written since the erase,
// assembled from block 2 on (block n at image offset (n - 2) * 256), at most
// 1 MiB (blocks 2 to 4097).
struct FlashRecord {
    double timeMs = 0;           // when the finish arrived
    uint32_t eraseWord = 0;      // as the erase carried it, first byte in the most significant position
    uint32_t blocks = 0;         // distinct block numbers from 2 upward that were written
    uint32_t size = 0;           // bytes of the assembled image: (highest block - 1) * 256
    uint32_t crc32 = 0;          // CRC-32 of the assembled image (see Crc32.h)
    uint32_t missingBlocks = 0;  // numbers between 2 and the highest never written (zeros in the image)
    uint32_t strayBlocks = 0;    // writes dropped for a number below 2 or above 4097 (nothing stored)
    uint32_t writes = 0;         // write datagrams taken, repeats included
    uint16_t imagePlatform = 0;  // image bytes 30-31
    std::string newFirmware;     // reported once the device is back
};

struct IdentifyRecord {
    double timeMs = 0;
    uint16_t durationMs = 0;
};

enum class Phase { Idle, Connected, Erasing, Erased, Rebooting };

// A received datagram as one device sees it.
struct Request {
    const Bytes& data;
    uint32_t source;     // the sender (host order): replies go there
    uint16_t sourcePort;
    bool unicast;        // sent to this device's own address rather than a broadcast address
    double nowMs;
};

struct Reply {
    Bytes data;
    double delayMs = 0;
};

// Something the device holds back: Device::Wake(token) is due delayMs from now. Its replies go
// where those of the request that led to it would have gone.
struct Wakeup {
    double delayMs = 0;
    uint64_t token = 0;
};

// What handling one request led to.
struct Outcome {
    std::vector<Reply> replies;
    std::vector<std::string> events;  // lines for the log
    std::vector<Wakeup> wakeups;
    bool moved = false;               // the device's address changed (set IP with a new static address)
    uint32_t movedFrom = 0;
    int movedFromPrefix = 0;
};

class Device {
public:
    // Strict: as real devices are. A finish without a connect before it is ignored, and a write
    // block must carry length 256 and zeros after its data. Lenient: a finish after the device is
    // back is acknowledged again, and a write block of length up to 256 is taken whatever follows.
    explicit Device(const DeviceConfig& config, bool strict = true);

    // Requests that are not well-formed (see RequestProblem) are dropped with an event.
    void Handle(const Request& request, std::mt19937& random, Outcome& out);
    // Handles what was held back under this token (see Outcome::wakeups), if it is still held:
    // a held erase is handled now, a late acknowledgement that no resend released leaves now.
    void Wake(uint64_t token, double nowMs, std::mt19937& random, Outcome& out);

    // The current configuration: address, serial and MAC change with the commands.
    const DeviceConfig& Config() const { return m_Config; }
    void SetFaults(const Faults& faults) { m_Config.faults = faults; }
    // Ends a reboot whose time is up; called before every look at the device.
    void Refresh(double nowMs);

    Phase CurrentPhase() const { return m_Phase; }
    // The firmware text the device reports now (after Refresh).
    std::string FirmwareText() const { return m_Config.hasFirmware ? m_Config.firmware : std::string(); }
    const std::vector<FlashRecord>& Flashes() const { return m_Flashes; }
    // The image as it stands now, assembled as for a FlashRecord.
    Bytes StoredImage() const;
    const std::vector<IdentifyRecord>& Identifies() const { return m_Identifies; }
    DisplayPicture Picture() const;
    Bytes InfoReply(bool unicast) const;

private:
    // Returns the delay the reply got (without jitter when it was lost).
    double Answer(uint16_t opcode, Bytes reply, double extraDelayMs, std::mt19937& random, Outcome& out) const;
    void Send(uint16_t opcode, const Bytes& reply, double delayMs, std::mt19937& random, Outcome& out) const;
    bool LosesFirstCopy(const Request& r, Outcome& out);
    bool HoldsErase(const Request& r, Outcome& out);
    void OnInfoRequest(const Request& r, std::mt19937& random, Outcome& out);
    void OnConnect(const Request& r, std::mt19937& random, Outcome& out);
    void OnErase(const Request& r, std::mt19937& random, Outcome& out);
    void OnWriteBlock(const Request& r, std::mt19937& random, Outcome& out);
    void OnFinish(const Request& r, std::mt19937& random, Outcome& out);
    void OnIdentify(const Request& r, Outcome& out);
    void OnSetIpConfig(const Request& r, Outcome& out);
    void OnSetMacSerial(const Request& r, std::mt19937& random, Outcome& out);
    void OnScreenshot(const Request& r, std::mt19937& random, Outcome& out);
    bool NamesMe(const Request& r, Outcome& out, const char* what) const;
    bool TakesBlock(const Request& r, uint32_t number, Outcome& out);
    bool MatchesIdentity(const Request& r) const;
    FlashRecord Assemble(Bytes* image) const;

    DeviceConfig m_Config;
    bool m_Strict = true;
    Phase m_Phase = Phase::Idle;
    double m_EraseDoneMs = 0;
    double m_RebootDoneMs = 0;
    bool m_ErasedInSession = false;
    std::string m_FirmwareAfterReboot;
    bool m_FirmwareAfterRebootPresent = true;
    uint32_t m_EraseWord = 0;
    std::map<uint32_t, Bytes> m_Blocks;
    uint32_t m_Writes = 0;
    uint32_t m_StrayBlocks = 0;
    std::vector<FlashRecord> m_Flashes;
    std::vector<IdentifyRecord> m_Identifies;

    // Faults that count copies: erase copies since the last connect, write copies taken since the
    // last erase (m_EraseCount tells the erases apart).
    int m_ErasesSinceConnect = 0;
    bool m_FinishToLose = false;
    uint32_t m_EraseCount = 0;
    std::map<uint32_t, uint32_t> m_CopiesTaken;
    std::set<uint32_t> m_FirstCopyLost;
    struct HeldAck {
        uint32_t block;
        uint32_t erase;  // m_EraseCount when it was held
    };
    struct HeldErase {
        Bytes data;
        uint32_t source;
        uint16_t sourcePort;
        bool unicast;
    };
    uint64_t m_NextToken = 1;
    std::map<uint64_t, HeldAck> m_HeldAcks;
    std::map<uint64_t, HeldErase> m_HeldErases;
};

}  // namespace devsim
