// Many simulated devices behind one UDP socket. It receives on
// 0.0.0.0:<port> (a socket bound to one unicast address would not hear
// broadcasts) and learns from IP_PKTINFO where each datagram was sent: to
// 255.255.255.255 (every device on that interface answers), to a directed
// broadcast address (the devices of that subnet) or to one device's address.
// Each device answers from its own address to the sender's address, at the
// protocol's port as real devices do (strict, the default), or at the
// sender's port (lenient).
//
// Use it in-process from a test (Start: a thread of its own that enters the
// device namespace, the test thread stays where it is) or from the command
// line (Run). It runs only in a namespace that the lab made (nfu-... under
// /run/netns) or in one with loopback alone, never on a real network.
#pragma once

#include "devsim/Device.h"
#include "devsim/DeviceConfig.h"
#include "devsim/LogEntry.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

enum class LogLevel { None, Events, Datagrams };

struct SimulatorOptions {
    std::vector<DeviceConfig> devices;
    std::string networkNamespace;  // entered first (a name under /run/netns, or a path); empty: stay
    uint16_t port = kPort;
    // Devices that name an interface get their address added there at start (and removed at the end,
    // if it was not there before), and a set IP with a new static address moves it.
    bool manageAddresses = true;
    bool keepLog = true;                  // keep every entry in memory for Log()
    FILE* logStream = nullptr;            // and write them here too (not owned)
    LogLevel streamLevel = LogLevel::Datagrams;
    uint32_t seed = 1;                    // for loss and jitter
    // As real devices: replies go to the sender's address at `port` (6464), whatever port the
    // request came from; a finish without a connect before it is ignored; a write block must carry
    // length 256 and zeros after its data. False (lenient): replies go to the sender's port, a
    // repeated finish is acknowledged again, a shorter block length is taken.
    bool strict = true;
};

class Simulator {
public:
    explicit Simulator(SimulatorOptions options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts the simulator's own thread; returns once its socket is bound and its addresses are
    // added, or false with the reason.
    bool Start(std::string* error = nullptr);
    // Runs in the calling thread until Stop (or RequestStop from a signal handler). Returns false
    // with the reason when it cannot start.
    bool Run(std::string* error = nullptr);
    void Stop();
    // Async-signal-safe: asks Run to return.
    void RequestStop();

    // Everything below may be called from any thread while the simulator runs.
    double NowMs() const;
    size_t DeviceCount() const;
    // The device's configuration as it stands now (address, serial, MAC and IP settings change
    // with the commands; the firmware text with an update).
    DeviceConfig DeviceState(size_t index) const;
    Phase DevicePhase(size_t index) const;
    std::vector<FlashRecord> Flashes(size_t index) const;
    Bytes StoredImage(size_t index) const;
    std::vector<IdentifyRecord> Identifies(size_t index) const;
    DisplayPicture Picture(size_t index) const;
    int FindDevice(uint32_t address) const;  // -1: none
    void SetFaults(size_t index, const Faults& faults);
    void SetFaultsOfAll(const Faults& faults);

    std::vector<LogEntry> Log() const;
    std::vector<LogEntry> Received(uint16_t opcode) const;
    std::vector<LogEntry> Sent(uint16_t opcode) const;
    std::vector<std::string> Events() const;
    void ClearLog();
    // Replies and wake-ups scheduled and not yet done: 0 once every answer has gone out.
    size_t ScheduledCount() const;
    // Calls `done` (without holding the simulator's lock) whenever the log grows, and at least
    // every 20 ms, until it returns true or the time is up; returns its last answer.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs) const;

private:
    struct Scheduled;
    struct Shared;
    bool Setup(std::string* error);
    void Loop();
    void Teardown();
    void OnDatagram(const Bytes& data, uint32_t source, uint16_t sourcePort, uint32_t destination, int ifindex);
    void Deliver(size_t index, const Bytes& data, uint32_t source, uint16_t sourcePort, bool unicast);
    void ApplyMove(size_t index, uint32_t from, int fromPrefix);
    // Logs the outcome's events and queues its replies (to `to`) and its wakeups.
    void Schedule(size_t index, uint32_t from, double nowMs, Outcome& out, uint32_t to, uint16_t port);
    void Wake(const Scheduled& item);
    // Sends the replies that are due and wakes the devices whose held requests are; with the lock held.
    void SendDue();
    void Append(LogEntry entry);
    void Event(uint32_t device, const std::string& text);
    std::vector<size_t> Targets(uint32_t destination, int ifindex) const;
    void RebuildAddressIndex();

    std::unique_ptr<Shared> m_Shared;
    std::thread m_Thread;
};

}  // namespace devsim
