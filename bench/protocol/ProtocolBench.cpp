// Prints how fast the endpoint works on a private network against the
// device simulator, measured in one lab in one run:
//
//   transfer   a 1 MiB image to one prompt device, the endpoint ticking in a
//              toolkit event loop as in the program; its block phase (first
//              block sent to last acknowledgement) beside a plain C
//              stop-and-wait loop of 4096 round trips of the same sizes;
//              then the same image with 5 % of the write blocks and 5 % of
//              their acknowledgements lost (fixed seed): what each lost
//              datagram costs the block phase
//   discovery  1,000 devices whose replies are spread over 100 ms, then
//              1,000 devices that answer at once: how many one scan finds,
//              with the receive buffer a machine with default limits grants
//              (net.core.rmem_max 212992) and, where this machine allows
//              more, with what it grants
//   nfu        the same 1 MiB image flashed by the nfu program itself
//              (nfu --quiet flash, run in the lab's host namespace) and, in
//              turns, by the window's endpoint in this process; both block
//              phases as the device saw them (first write block received to
//              the finish), so that they are measured alike
//
// Run it through scripts/isolated (it builds its lab inside), as root.
#include "Object/Pool.h"
#include "app/FirmwareChoice.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/ScanTarget.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/Trace.h"
#include "support/TempDir.h"
#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/ReceiveBuffer.h"
#include "support/ToolkitSession.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t IMAGE_SIZE = 1048576;
constexpr int BLOCKS = int(IMAGE_SIZE / 256);
constexpr uint16_t PLATFORM = 0x0102;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Answers the file dialog with one path and keeps quiet otherwise.
class BenchUserInterface : public bxUserInterface {
public:
    wxString path;
    std::vector<wxString> messages;
    // The update runs as asked.
    bool ConfirmUpdate(const wxString&, wxWindow*) override { return true; }
    int ShowMessage(const wxString& text, const wxString&, long, wxWindow*) override
    {
        messages.push_back(text);
        return wxOK;
    }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return path;
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
};

// The program's endpoint, its own timer running, noting when the first
// block went out and when the last one was acknowledged.
class TimedEndpoint : public bxUpdateSocket {
public:
    TimedEndpoint() : bxUpdateSocket() {}

    bool Send(const void* data, size_t length, const wxString& host) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (!firstBlockSent && length >= 6 && bxProtocol::GetBigEndian16(bytes + 4) == bxProtocol::OP_WRITE_BLOCK) {
            firstBlockSent = true;
            firstBlock = Clock::now();
        }
        return bxUpdateSocket::Send(data, length, host);
    }

    bool firstBlockSent = false;
    bool lastAcknowledged = false;
    Clock::time_point firstBlock, lastAck;

protected:
    void HandleWriteAck(const bxReceivedDatagram& datagram) override
    {
        bxUpdateSocket::HandleWriteAck(datagram);
        if (!lastAcknowledged && GetState() == ST_DISCONNECTING) {
            lastAcknowledged = true;
            lastAck = Clock::now();
        }
    }
};

// Runs a toolkit event loop, as the program's main loop does, until `done`
// holds or the time is up; `done` is looked at every 20 ms.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const Clock::time_point start = Clock::now();
    wxTimer check;
    bool ok = false;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done()) {
            ok = true;
            loop.Exit();
        } else if (MillisecondsSince(start) > timeoutMs) {
            loop.Exit();
        }
    });
    check.Start(20);
    loop.Run();
    return ok;
}

// A lab whose first `devices` device addresses the lab adds itself (in one
// go, and gone with its namespace) instead of the simulator.
std::unique_ptr<nfulab::Lab> MakeLab(int prefix, int devices = 0)
{
    auto lab = std::make_unique<nfulab::Lab>(nfulab::LabOptions{devices, false, prefix});
    if (!lab->Ok()) {
        std::fprintf(stderr, "lab: %s\n", lab->Error().c_str());
        return nullptr;
    }
    return lab;
}

std::unique_ptr<devsim::Simulator> StartSimulator(const nfulab::Lab& lab, int count, int jitterMs,
                                                  bool addressesInLab = false, bool keepLog = false)
{
    devsim::SimulatorOptions options;
    options.networkNamespace = lab.DeviceNamespace();
    options.keepLog = keepLog;
    options.manageAddresses = !addressesInLab;
    // The plain loop's socket is not on port 6464 (the endpoint holds it):
    // the devices answer to the sender's port.
    options.strict = false;
    for (int i = 0; i < count; ++i) {
        devsim::DeviceConfig device;
        device.name = "Bench " + std::to_string(i + 1);
        device.serial = uint16_t(i + 1);
        device.platform = PLATFORM;
        devsim::ParseDotted(lab.DeviceAddress(i), device.address);
        device.prefix = lab.Link(0).prefix;
        device.interfaceName = lab.DeviceInterface(0);
        device.faults.jitterMs = jitterMs;
        device.faults.rebootMs = 100;
        options.devices.push_back(device);
    }
    auto simulator = std::make_unique<devsim::Simulator>(options);
    std::string error;
    if (!simulator->Start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return nullptr;
    }
    return simulator;
}

template <typename T>
std::unique_ptr<T> MakeInHost(const nfulab::Lab& lab)
{
    nfulab::NetnsScope inside(lab.HostNamespace());
    return inside.Ok() ? std::make_unique<T>() : nullptr;
}

// --- The plain loop -----------------------------------------------------

class PlainClient {
public:
    explicit PlainClient(const nfulab::Lab& lab, const std::string& device)
    {
        nfulab::NetnsScope inside(lab.HostNamespace());
        m_Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_To.sin_family = AF_INET;
        m_To.sin_port = htons(bxProtocol::PORT);
        inet_pton(AF_INET, device.c_str(), &m_To.sin_addr);
    }
    ~PlainClient() { close(m_Fd); }

    // Sends and waits up to a second for the answer; false on time-out.
    bool Exchange(const uint8_t* request, size_t length)
    {
        sendto(m_Fd, request, length, 0, reinterpret_cast<sockaddr*>(&m_To), sizeof m_To);
        pollfd wait{m_Fd, POLLIN, 0};
        if (poll(&wait, 1, 1000) != 1)
            return false;
        uint8_t answer[1536];
        return recv(m_Fd, answer, sizeof answer, 0) >= 8;
    }

private:
    int m_Fd = -1;
    sockaddr_in m_To{};
};

Bytes Request(uint16_t opcode, size_t length)
{
    Bytes bytes(length, 0);
    bxProtocol::PutHeader(bytes.data(), opcode);
    return bytes;
}

// 4096 stop-and-wait round trips of 526-byte blocks and 8-byte
// acknowledgements; milliseconds, or a negative value on a lost answer.
double PlainLoop(const nfulab::Lab& lab)
{
    const std::string device = lab.DeviceAddress(0);
    PlainClient client(lab, device);
    uint32_t address = 0;
    devsim::ParseDotted(device, address);
    Bytes connect = Request(bxProtocol::OP_CONNECT, 12);
    bxProtocol::PutBigEndian32(&connect[8], address);
    Bytes erase = Request(bxProtocol::OP_ERASE, 12);
    if (!client.Exchange(connect.data(), connect.size()) || !client.Exchange(erase.data(), erase.size()))
        return -1;
    Bytes block = Request(bxProtocol::OP_WRITE_BLOCK, 526);
    bxProtocol::PutBigEndian16(&block[12], 256);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < BLOCKS; ++i) {
        bxProtocol::PutLittleEndian32(&block[8], uint32_t(i + 2));
        block[14] = uint8_t(i);
        if (!client.Exchange(block.data(), block.size()))
            return -1;
    }
    const double elapsed = MillisecondsSince(start);
    Bytes finish = Request(bxProtocol::OP_FINISH, 12);
    bxProtocol::PutBigEndian32(&finish[8], address);
    client.Exchange(finish.data(), finish.size());
    return elapsed;
}

// --- The endpoint -------------------------------------------------------

std::string WriteImage()
{
    Bytes image(IMAGE_SIZE);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + (i >> 8));
    image[0] = 0x55;
    image[1] = 0xAA;
    bxProtocol::PutBigEndian16(&image[30], PLATFORM);
    const std::string path = nfutest::TempDir() + "/nfu-bench-" + std::to_string(getpid()) + ".dfu";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return path;
}

bool Scan(TimedEndpoint& endpoint, bxPool& pool, size_t expected, int timeoutMs)
{
    endpoint.Discovery().StartScan();
    return RunLoopUntil([&] { return endpoint.GetState() == ST_IDLE && pool.GetCount() >= expected; }, timeoutMs);
}

// Best and middle of a few measurements.
struct Figures {
    std::vector<double> ms;
    double Best() const { return *std::min_element(ms.begin(), ms.end()); }
    double Median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// One update run of the selected device; the block phase in milliseconds,
// or a negative value when the run failed.
double EndpointTransfer(TimedEndpoint& endpoint, bxPool& pool, BenchUserInterface& ui, int timeoutMs = 120000)
{
    endpoint.firstBlockSent = endpoint.lastAcknowledged = false;
    pool.GetFirst()->SetSelected(true, false);
    if (!bxFirmwareChoice(endpoint, nullptr).ChooseAndStart() ||
        !RunLoopUntil([&] { return endpoint.GetState() == ST_IDLE; }, timeoutMs) || !endpoint.lastAcknowledged ||
        !ui.messages.empty())
        return -1;
    return std::chrono::duration<double, std::milli>(endpoint.lastAck - endpoint.firstBlock).count();
}

// Datagrams the simulator lost since its log was cleared.
size_t LostDatagrams(const devsim::Simulator& simulator)
{
    size_t lost = 0;
    for (const std::string& event : simulator.Events())
        lost += event.find(" lost ") != std::string::npos;
    return lost;
}

// The same image once more with 5 % of the write blocks lost on the way to
// the device and 5 % of its acknowledgements on the way back; what each lost
// datagram adds to the block phase of `cleanMs` (the median without loss).
int LossyTransfer(TimedEndpoint& endpoint, bxPool& pool, BenchUserInterface& ui, devsim::Simulator& simulator,
                  double cleanMs)
{
    constexpr double LOSS = 0.05;
    devsim::Faults faults;
    faults.rebootMs = 100;
    faults.loss[devsim::OP_WRITE_BLOCK] = LOSS;
    faults.loss[devsim::OP_WRITE_ACK] = LOSS;
    RunLoopUntil([] { return false; }, 300);  // the device reboots after the last round
    simulator.SetFaults(0, faults);
    simulator.ClearLog();
    const double lossyMs = EndpointTransfer(endpoint, pool, ui, 3600000);
    simulator.SetFaults(0, devsim::Faults());
    if (lossyMs < 0) {
        std::fprintf(stderr, "the update with lost datagrams did not complete\n");
        return 1;
    }
    const size_t lost = LostDatagrams(simulator);
    const size_t copies = simulator.Received(devsim::OP_WRITE_BLOCK).size();
    const devsim::FlashRecord flash = simulator.Flashes(0).back();
    const double perLost = lost ? (lossyMs - cleanMs) / 1000 / double(lost) : 0;
    std::printf("the same image with %.0f %% of the write blocks and %.0f %% of their acknowledgements lost (seed %u)\n",
                LOSS * 100, LOSS * 100, 1u);
    std::printf("  block phase:                 %7.1f s    (%zu datagrams lost, %zu copies of %d blocks sent)\n",
                lossyMs / 1000, lost, copies, BLOCKS);
    std::printf("  each lost datagram costs:    %7.3f s    (goal: at most 0.400 s on average: %s)\n", perLost,
                perLost <= 0.4 ? "met" : "NOT met");
    std::printf("  the device holds %u blocks, %u missing, CRC-32 %08X\n", flash.blocks, flash.missingBlocks,
                flash.crc32);
    return flash.missingBlocks == 0 ? 0 : 1;
}

int Transfer(int rounds)
{
    auto lab = MakeLab(24);
    if (!lab)
        return 1;
    auto simulator = StartSimulator(*lab, 1, 0, false, true);
    if (!simulator)
        return 1;
    BenchUserInterface ui;
    bxSetUserInterface(&ui);
    bxPool pool(100);
    auto endpoint = MakeInHost<TimedEndpoint>(*lab);
    if (!endpoint || !endpoint->HasSocket())
        return 1;
    endpoint->SetPool(&pool);
    ui.path = WriteImage();

    // The two take turns, so that whatever else the machine does meanwhile
    // weighs on both alike.
    Figures plain, blocks;
    int status = Scan(*endpoint, pool, 1, 5000) ? 0 : 1;
    for (int round = 0; round < rounds && status == 0; ++round) {
        const double plainMs = PlainLoop(*lab);
        RunLoopUntil([] { return false; }, 300);  // the device reboots after the loop's finish
        const double blockMs = EndpointTransfer(*endpoint, pool, ui);
        if (plainMs < 0 || blockMs < 0) {
            std::fprintf(stderr, "round %d: %s\n", round + 1,
                         plainMs < 0 ? "the plain loop lost an answer" : "the update did not complete");
            status = 1;
            break;
        }
        plain.ms.push_back(plainMs);
        blocks.ms.push_back(blockMs);
    }
    if (status == 0) {
        const std::vector<devsim::FlashRecord> flashes = simulator->Flashes(0);
        std::printf("transfer of %zu bytes (%d blocks of 256 bytes) to one prompt simulated device, %d rounds\n",
                    IMAGE_SIZE, BLOCKS, rounds);
        std::printf("                               best         median\n");
        std::printf("  plain C stop-and-wait loop:  %7.1f ms   %7.1f ms   (%.0f round trips/s at best)\n",
                    plain.Best(), plain.Median(), BLOCKS / plain.Best() * 1000);
        std::printf("  endpoint, block phase:       %7.1f ms   %7.1f ms   (%.0f round trips/s at best)\n",
                    blocks.Best(), blocks.Median(), BLOCKS / blocks.Best() * 1000);
        std::printf("  endpoint / plain:            %7.2f      %7.2f      (goal: at most 2.00: %s)\n",
                    blocks.Best() / plain.Best(), blocks.Median() / plain.Median(),
                    blocks.Best() <= 2 * plain.Best() ? "met" : "NOT met");
        std::printf("  the device holds %u blocks, %u missing, CRC-32 %08X\n", flashes.back().blocks,
                    flashes.back().missingBlocks, flashes.back().crc32);
        status = LossyTransfer(*endpoint, pool, ui, *simulator, blocks.Median());
    }
    std::remove(ui.path.c_str());
    pool.Clear(false, true, false);
    endpoint.reset();
    bxSetUserInterface(nullptr);
    return status;
}

// --- nfu ----------------------------------------------------------------

// The block phase of the last update as the device saw it: the first write
// block it received to the finish; milliseconds, or a negative value when
// the log holds no such pair.
double BlockPhaseSeenByDevice(const devsim::Simulator& simulator)
{
    double first = -1;
    for (const devsim::LogEntry& entry : simulator.Log()) {
        if (entry.kind != devsim::LogEntry::Kind::Received)
            continue;
        if (first < 0 && entry.Opcode() == devsim::OP_WRITE_BLOCK)
            first = entry.timeMs;
        else if (first >= 0 && entry.Opcode() == devsim::OP_FINISH)
            return entry.timeMs - first;
    }
    return -1;
}

// One update of the lab's device by the window's endpoint, made in the host
// namespace for this round only (nfu needs the port in the other turn).
double WindowTurn(const nfulab::Lab& lab, devsim::Simulator& simulator, BenchUserInterface& ui)
{
    bxPool pool(100);
    auto endpoint = MakeInHost<TimedEndpoint>(lab);
    if (!endpoint || !endpoint->HasSocket())
        return -1;
    endpoint->SetPool(&pool);
    double ms = -1;
    if (Scan(*endpoint, pool, 1, 5000)) {
        simulator.ClearLog();
        if (EndpointTransfer(*endpoint, pool, ui) >= 0)
            ms = BlockPhaseSeenByDevice(simulator);
    }
    endpoint->ForgetDevices();
    pool.Clear(false, true, false);
    return ms;
}

// One run of `nfu --quiet flash IMAGE --all` in the host namespace.
double NfuTurn(const nfulab::Lab& lab, devsim::Simulator& simulator, const std::string& image)
{
    simulator.ClearLog();
    std::string error;
    auto nfu = lab.StartInHost({NFU_PROGRAM, "--quiet", "flash", image, "--all"}, {}, &error);
    if (!nfu) {
        std::fprintf(stderr, "nfu: %s\n", error.c_str());
        return -1;
    }
    if (!nfu->WaitForExit(120000) || nfu->ExitStatus() != 0) {
        std::fprintf(stderr, "nfu ended with %d:\n%s", nfu->ExitStatus(), nfu->Output().c_str());
        return -1;
    }
    return BlockPhaseSeenByDevice(simulator);
}

int Nfu(int rounds)
{
    auto lab = MakeLab(24);
    if (!lab)
        return 1;
    auto simulator = StartSimulator(*lab, 1, 0, false, true);
    if (!simulator)
        return 1;
    BenchUserInterface ui;
    bxSetUserInterface(&ui);
    ui.path = WriteImage();
    const std::string image(ui.path.utf8_str());

    // Turns again, so that whatever else the machine does weighs on both.
    Figures window, nfu;
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        const double windowMs = WindowTurn(*lab, *simulator, ui);
        const double nfuMs = windowMs < 0 ? -1 : NfuTurn(*lab, *simulator, image);
        if (windowMs < 0 || nfuMs < 0) {
            std::fprintf(stderr, "round %d: %s did not complete its update\n", round + 1,
                         windowMs < 0 ? "the window's endpoint" : "nfu");
            status = 1;
            break;
        }
        window.ms.push_back(windowMs);
        nfu.ms.push_back(nfuMs);
    }
    if (status == 0) {
        const std::vector<devsim::FlashRecord> flashes = simulator->Flashes(0);
        std::printf("nfu: the same %zu bytes flashed by nfu --quiet flash (a process in the lab) and by the window's "
                    "endpoint, in turns, %d rounds;\n  block phase as the device saw it (first write block to the "
                    "finish)\n",
                    IMAGE_SIZE, rounds);
        std::printf("                               best         median\n");
        std::printf("  window endpoint:             %7.1f ms   %7.1f ms   (%.0f round trips/s at best)\n",
                    window.Best(), window.Median(), BLOCKS / window.Best() * 1000);
        std::printf("  nfu:                         %7.1f ms   %7.1f ms   (%.0f round trips/s at best)\n",
                    nfu.Best(), nfu.Median(), BLOCKS / nfu.Best() * 1000);
        std::printf("  nfu / window endpoint:       %7.2f      %7.2f      (goal: at most 1.20: %s)\n",
                    nfu.Best() / window.Best(), nfu.Median() / window.Median(),
                    nfu.Best() <= 1.2 * window.Best() ? "met" : "NOT met");
        std::printf("  the device holds %u blocks, %u missing, CRC-32 %08X\n", flashes.back().blocks,
                    flashes.back().missingBlocks, flashes.back().crc32);
    }
    std::remove(ui.path.c_str());
    bxSetUserInterface(nullptr);
    return status;
}

// The host namespace's count of UDP datagrams dropped for a full receive
// buffer.
long ReceiveBufferDrops(const nfulab::Lab& lab)
{
    nfulab::NetnsScope inside(lab.HostNamespace());
    return nfulab::ReceiveBufferDrops();
}

// Keeps the endpoint's trace lines (the broadcast addresses of every scan
// round) out of the figures while it lives.
class QuietStandardOutput {
public:
    QuietStandardOutput()
    {
        std::fflush(stdout);
        m_Saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStandardOutput()
    {
        std::fflush(stdout);
        dup2(m_Saved, STDOUT_FILENO);
        close(m_Saved);
    }

private:
    int m_Saved = -1;
};

// Devices found by one scan of `count` devices whose replies spread over
// jitterMs; with defaultLimit the endpoint's receive buffer is what a machine
// with default limits grants, else what this machine grants.
int DiscoveryRound(int count, int jitterMs, bool defaultLimit)
{
    auto lab = MakeLab(22, count);
    if (!lab)
        return -1;
    auto simulator = StartSimulator(*lab, count, jitterMs, true);
    if (!simulator)
        return -1;
    BenchUserInterface ui;
    bxSetUserInterface(&ui);
    bxPool pool(100000);
    std::unique_ptr<TimedEndpoint> endpoint;
    const std::vector<int> sockets =
        nfulab::UdpSocketsOpenedBy([&] { endpoint = MakeInHost<TimedEndpoint>(*lab); }, bxProtocol::PORT);
    if (!endpoint || !endpoint->HasSocket() || sockets.size() != 1)
        return -1;
    const int buffer =
        defaultLimit ? nfulab::LimitToDefaultReceiveBuffer(sockets[0]) : nfulab::ReceiveBufferSize(sockets[0]);
    endpoint->SetPool(&pool);
    double scanMs = 0;
    {
        QuietStandardOutput quiet;
        const Clock::time_point start = Clock::now();
        endpoint->Discovery().StartScan();
        RunLoopUntil([&] { return endpoint->GetState() == ST_IDLE; }, 10000);
        scanMs = MillisecondsSince(start);
        RunLoopUntil([] { return false; }, 500);  // the late replies of the last round
    }
    const int found = int(pool.GetCount());
    if (getenv("NFU_BENCH_MISSING"))
        for (int i = 0; i < count; ++i) {
            uint32_t address = 0;
            devsim::ParseDotted(lab->DeviceAddress(i), address);
            if (!endpoint->Discovery().FindDevice(address))
                std::printf("  missing: %s\n", lab->DeviceAddress(i).c_str());
        }
    std::printf("  replies %-18s %4d of %d in the pool (scan %.0f ms); receive buffer %7d bytes, "
                "replies dropped for a full buffer: %ld\n",
                jitterMs > 0 ? ("spread over " + std::to_string(jitterMs) + " ms:").c_str() : "all at once:", found,
                count, scanMs, buffer, ReceiveBufferDrops(*lab));
    pool.Clear(false, true, false);
    endpoint.reset();
    bxSetUserInterface(nullptr);
    return found;
}

// The receive buffer this machine grants a socket that asks for the
// endpoint's size (the kernel reports twice the size granted).
long GrantedReceiveBuffer()
{
    long maximum = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> maximum;
    return 2 * std::min<long>(maximum, bxUpdateSocket::RECEIVE_BUFFER_SIZE);
}

int Discovery()
{
    std::printf("discovery: one scan (10 rounds, 100 ms apart) of 1000 devices, each answering every request\n");
    std::printf(" with default limits (net.core.rmem_max %d):\n", nfulab::kDefaultReceiveBufferMax);
    const int spread = DiscoveryRound(1000, 100, true);
    const int atOnce = DiscoveryRound(1000, 0, true);
    if (spread < 0 || atOnce < 0)
        return 1;
    std::printf("  goal: all 1000 found with spread replies: %s\n", spread == 1000 ? "met" : "NOT met");
    if (GrantedReceiveBuffer() > 2 * nfulab::kDefaultReceiveBufferMax) {
        std::printf(" with this machine's limits:\n");
        if (DiscoveryRound(1000, 100, false) < 0 || DiscoveryRound(1000, 0, false) < 0)
            return 1;
    }
    return 0;
}

// Resident memory of this process in MiB.
double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// An installation behind a router: `subnets` x `perSubnet` devices, found
// only through a target per subnet; `scans` scans one after the other, each
// on an emptied list as the window's Scan does.
int RoutedScan(int subnets, int perSubnet, int scans)
{
    nfulab::LabOptions options;
    options.routedSubnets = subnets;
    nfulab::Lab lab(options);
    if (!lab.Ok()) {
        std::fprintf(stderr, "lab: %s\n", lab.Error().c_str());
        return 1;
    }
    devsim::SimulatorOptions simulation;
    simulation.networkNamespace = lab.DeviceNamespace();
    simulation.keepLog = false;
    const int count = subnets * perSubnet;
    for (int k = 0; k < subnets; ++k)
        for (int n = 0; n < perSubnet; ++n) {
            devsim::DeviceConfig device;
            device.name = "Bench " + std::to_string(k) + "." + std::to_string(n);
            device.serial = uint16_t(k * perSubnet + n + 1);
            device.platform = PLATFORM;
            devsim::ParseDotted(nfulab::Lab::RoutedDeviceAddress(n, k), device.address);
            device.prefix = nfulab::Lab::kRoutedPrefix;
            device.interfaceName = lab.RoutedInterface();
            simulation.devices.push_back(device);
        }
    devsim::Simulator simulator(simulation);
    std::string error;
    if (!simulator.Start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    BenchUserInterface ui;
    bxSetUserInterface(&ui);
    bxPool pool(100000);
    std::unique_ptr<bxUpdateSocket> endpoint;
    const std::vector<int> sockets =
        nfulab::UdpSocketsOpenedBy([&] { endpoint = MakeInHost<bxUpdateSocket>(lab); }, bxProtocol::PORT);
    if (!endpoint || !endpoint->HasSocket() || sockets.size() != 1)
        return 1;
    nfulab::LimitToDefaultReceiveBuffer(sockets[0]);
    endpoint->SetPool(&pool);
    bxScanTargets targets;
    std::vector<wxString> texts;
    for (int k = 0; k < subnets; ++k)
        texts.push_back(wxString::Format("10.100.%d.0/24", k));
    wxString targetError;
    if (!targets.Assign(texts, targetError))
        return 1;
    endpoint->Discovery().SetScanTargets(targets);
    const double pacedMs = double(targets.AddressCount()) * 1000.0 / endpoint->Discovery().GetSweepPace();

    std::printf("routed: %d devices in %d subnets behind a router, a target per subnet (%llu addresses, paced at "
                "%.2f s), %d scans, default receive buffer\n",
                count, subnets, (unsigned long long)targets.AddressCount(), pacedMs / 1000, scans);
    int status = 0;
    double firstMiB = 0;
    for (int scan = 1; scan <= scans; ++scan) {
        pool.Clear(true, true, true);
        endpoint->ForgetDevices();
        const Clock::time_point start = Clock::now();
        double allFoundMs = -1;
        {
            QuietStandardOutput quiet;
            endpoint->Discovery().StartScan();
            RunLoopUntil(
                [&] {
                    if (allFoundMs < 0 && int(pool.GetCount()) >= count)
                        allFoundMs = MillisecondsSince(start);
                    return endpoint->GetState() == ST_IDLE;
                },
                int(pacedMs * 4) + 20000);
        }
        const double scanMs = MillisecondsSince(start);
        const double mib = ResidentMiB();
        if (scan == 1)
            firstMiB = mib;
        if (scan == 1 || scan == scans || int(pool.GetCount()) != count)
            std::printf("  scan %2d: %d of %d found, all found after %.2f s (%.2f x the pacing), scan ended after "
                        "%.2f s; resident %.1f MiB\n",
                        scan, int(pool.GetCount()), count, allFoundMs / 1000, allFoundMs / pacedMs, scanMs / 1000,
                        mib);
        if (int(pool.GetCount()) != count)
            status = 1;
    }
    std::printf("  goal: all found within twice the pacing: %s; memory after %d scans %.1f MiB against %.1f MiB "
                "after the first\n",
                status == 0 ? "see above" : "NOT met (devices missing)", scans, ResidentMiB(), firstMiB);
    pool.Clear(false, true, false);
    endpoint.reset();
    bxSetUserInterface(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    nfutest::ToolkitSession session(argc, argv);
    bxSetTraceSink([](const wxString&) {});  // the figures only
    if (!nfulab::LabAvailable()) {
        std::fprintf(stderr, "lab not available: %s\n", nfulab::LabUnavailableReason().c_str());
        return 77;
    }
    const std::string what = argc > 1 ? argv[1] : "all";
    int status = 0;
    if (what == "all" || what == "transfer")
        status |= Transfer(5);
    if (what == "all" || what == "discovery")
        status |= Discovery();
    if (what == "all" || what == "nfu")
        status |= Nfu(5);
    if (what == "all" || what == "routed")
        status |= RoutedScan(40, 250, 20);
    return status;
}
