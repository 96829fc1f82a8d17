// Prints how long an update of many devices takes one after the other and
// several at once, against the device simulator in a lab, with the
// protocol's own timing (the 5.1 s pause after the connect) and devices that
// take 500 ms to erase and 3 s to reboot, and a 256 KiB image:
//
//   the total time at K = 1, 8, 16 and 64 and its ratio to one device alone
//   (goals: K = 64 at most 2 x, K = 16 at most 5 x one device alone)
//   the aggregate rate of acknowledged blocks of 16 transfers writing at
//   once beside one transfer alone (the simulator and the program share the
//   machine's cores: reported, no goal)
//
// The endpoint runs as in the program, on its own timer. Run it through
// bench/parallel/run (scripts/isolated; it builds its lab inside), as root.
#include "Object/Pool.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/firmware/FirmwareFile.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/Trace.h"
#include "support/TempDir.h"
#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "support/ToolkitSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr size_t IMAGE_SIZE = 256 * 1024;
constexpr uint16_t PLATFORM = 0x0102;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class QuietUserInterface : public bxUserInterface {
public:
    wxString path;
    int ShowMessage(const wxString&, const wxString&, long, wxWindow*) override { return wxOK; }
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

// When each device began and ended its writing phase.
class WritingPhases : public bxEndpointListener {
public:
    void OnPhase(uint32_t address, bxEndpointState state) override
    {
        if (state == ST_WRITING)
            spans[address].first = Clock::now();
        if (state == ST_DISCONNECTING)
            spans[address].second = Clock::now();
    }
    std::map<uint32_t, std::pair<Clock::time_point, Clock::time_point>> spans;
};

struct Bench {
    std::unique_ptr<nfulab::Lab> lab;
    std::unique_ptr<devsim::Simulator> simulator;
    std::unique_ptr<bxUpdateSocket> endpoint;
    bxPool pool{100000};
    QuietUserInterface ui;

    bool Start(int devices)
    {
        lab = std::make_unique<nfulab::Lab>(nfulab::LabOptions{0, false, 24});
        if (!lab->Ok()) {
            std::fprintf(stderr, "lab: %s\n", lab->Error().c_str());
            return false;
        }
        devsim::SimulatorOptions options;
        for (int i = 0; i < devices; ++i) {
            devsim::DeviceConfig device;
            device.name = "Device " + std::to_string(i + 1);
            device.serial = uint16_t(100 + i);
            device.platform = PLATFORM;
            device.mac = {{0x00, 0x50, 0xC2, 0x00, 0x02, uint8_t(i)}};
            device.address = bxProtocol::ParseAddress(lab->DeviceAddress(i));
            device.interfaceName = lab->DeviceInterface(0);
            device.faults.eraseMs = 500;
            device.faults.rebootMs = 3000;
            options.devices.push_back(device);
        }
        options.networkNamespace = lab->DeviceNamespace();
        options.keepLog = false;
        simulator = std::make_unique<devsim::Simulator>(options);
        std::string error;
        if (!simulator->Start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return false;
        }
        bxSetUserInterface(&ui);
        {
            nfulab::NetnsScope inside(lab->HostNamespace());
            if (!inside.Ok())
                return false;
            endpoint = std::make_unique<bxUpdateSocket>();
        }
        endpoint->SetPool(&pool);
        endpoint->Discovery().StartScan();
        nfutest::RunEventLoopUntil([this] { return endpoint->GetState() == ST_IDLE; }, 5000);
        nfutest::RunEventLoopFor(300);
        return int(pool.GetCount()) == devices;
    }

    ~Bench()
    {
        if (endpoint)
            endpoint->ForgetDevices();
        pool.Clear(false, true, false);
        endpoint.reset();
        bxSetUserInterface(nullptr);
        if (simulator)
            simulator->Stop();
    }

    // Updates the first `count` devices `parallel` at once; the seconds it
    // took, or a negative number when a device was not updated.
    double Update(int count, int parallel, WritingPhases* phases = nullptr)
    {
        pool.DeselectAll(false);
        int n = 0;
        for (bxObjectWithProperties* device : pool.GetObjects())
            if (n++ < count)
                device->SetSelected(true, false);
        endpoint->Updates().SetParallelTransfers(parallel);
        endpoint->SetListener(phases);
        const Clock::time_point start = Clock::now();
        bxFirmwareImage image;
        if (bxFirmwareFile::Load(ui.path, image) != bxFirmwareFile::Error::None || !endpoint->StartUpdate(image))
            return -1;
        nfutest::RunEventLoopUntil([this] { return endpoint->GetState() == ST_IDLE; }, 3600 * 1000);
        const double seconds = SecondsSince(start);
        endpoint->SetListener(nullptr);
        for (const bxUpdateRecord& result : endpoint->Updates().GetResults())
            if (result.outcome != bxUpdateOutcome::Updated)
                return -1;
        return seconds;
    }
};

// Blocks a second while every transfer of `phases` was writing: all the
// blocks over the time from the first start to the last end.
double BlockRate(const WritingPhases& phases, size_t blocksPerDevice)
{
    Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();
    for (const auto& [device, span] : phases.spans) {
        first = std::min(first, span.first);
        last = std::max(last, span.second);
    }
    const double seconds = std::chrono::duration<double>(last - first).count();
    return seconds > 0 ? double(blocksPerDevice * phases.spans.size()) / seconds : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    nfutest::ToolkitSession session(argc, argv);
    if (!nfulab::LabAvailable()) {
        std::fprintf(stderr, "lab not available: %s\n", nfulab::LabUnavailableReason().c_str());
        return 77;
    }
    const int devices = argc > 1 ? std::max(16, std::atoi(argv[1])) : 64;
    bxSetTraceSink([](const wxString&) {});  // the figures only
    Bench bench;
    if (!bench.Start(devices)) {
        std::fprintf(stderr, "the lab with %d devices could not be made or scanned\n", devices);
        return 1;
    }
    Bytes image(IMAGE_SIZE);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + i / 256);
    image[0] = 0x55;
    image[1] = 0xAA;
    image[30] = PLATFORM >> 8;
    image[31] = PLATFORM & 0xFF;
    const std::string path = nfutest::TempDir() + "/nfu-bench-parallel.dfu";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    bench.ui.path = wxString::FromUTF8(path.c_str());
    const size_t blocks = IMAGE_SIZE / 256;

    std::printf("parallel update: %d devices, 256 KiB image, erase 500 ms, reboot 3 s, the 5.1 s pause\n", devices);
    WritingPhases alonePhases;
    const double alone = bench.Update(1, 1, &alonePhases);
    std::printf("  one device alone        %7.1f s\n", alone);
    std::fflush(stdout);
    double at16 = 0, at64 = 0;
    for (int parallel : {1, 8, 16, 64}) {
        const double seconds = bench.Update(devices, parallel);
        std::printf("  %d devices, K = %-2d      %7.1f s   %5.1f x one device alone\n", devices, parallel, seconds,
                    seconds / alone);
        std::fflush(stdout);
        if (parallel == 16)
            at16 = seconds;
        if (parallel == 64)
            at64 = seconds;
    }
    WritingPhases wave;
    const double sixteen = bench.Update(16, 16, &wave);
    std::printf("  blocks acknowledged a second: 1 transfer %.0f, 16 transfers at once %.0f together (%.0f s)\n",
                BlockRate(alonePhases, blocks), BlockRate(wave, blocks), sixteen);
    std::printf("  goal K = 64 at most 2 x one device alone: %s\n", at64 > 0 && at64 <= 2 * alone ? "met" : "NOT met");
    std::printf("  goal K = 16 at most 5 x one device alone: %s\n", at16 > 0 && at16 <= 5 * alone ? "met" : "NOT met");
    std::remove(path.c_str());
    return 0;
}
