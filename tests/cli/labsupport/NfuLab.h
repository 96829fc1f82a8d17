// A lab for nfu: the device simulator in-process in the lab's device
// namespace, and the real nfu program run in its host namespace, with a
// home folder of its own and no display, desktop or session bus.
#pragma once

#include "labsupport/NfuProcess.h"

#include "devsim/Simulator.h"
#include "lab/SimulatedLab.h"
#include "support/TestImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nfuclitest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t PLATFORM = nfulab::kLabPlatform;

// How one run of nfu ended.
struct NfuRun {
    bool ended = false;  // false: it did not end in time and was killed
    int status = -1000;
    std::string out;     // standard output
    std::string err;     // standard error
};

std::ostream& operator<<(std::ostream& stream, const NfuRun& run);

class NfuLabTest : public nfulab::LabFixture {
protected:
    void SetUp() override;

    // The lab and `count` standard devices from 10.77.0.10 on (nfulab::SimulatedLab:
    // "Device 1"... with firmware "1.0.<n>", serials from 100, the platform above and a short
    // reboot); `adjust` changes them first.
    void Start(int count, const nfulab::AdjustDevice& adjust = {}) { StartLab(count, adjust); }

    // Runs nfu with these arguments in the host namespace and waits for its end.
    NfuRun Nfu(const std::vector<std::string>& args, int timeoutMs = 120000,
               const NfuRunOptions& options = NfuRunOptions());
    // Starts nfu and returns at once.
    std::unique_ptr<NfuProcess> StartNfu(const std::vector<std::string>& args,
                                         const NfuRunOptions& options = NfuRunOptions());
    // Its end (killed after `timeoutMs`), exit status and output; an empty run without a process.
    static NfuRun WaitForNfu(std::unique_ptr<NfuProcess> process, int timeoutMs = 120000);
    // The environment nfu gets unless a test gives another: HOME (a folder of the test) alone.
    std::vector<std::string> Environment() const;

    std::string WriteFile(const std::string& name, const Bytes& bytes) const;
    std::string HomeFolder() const { return PathOf("home"); }
    // Datagrams that reached the simulator so far.
    size_t DatagramsReceived();
    // Runs nfu and expects it refused as bad input: exit status 2, `said` on
    // standard error, nothing on standard output. Returns the run.
    NfuRun ExpectBadInput(const std::vector<std::string>& args, const std::string& said);
};

// The tests' plain image (support/TestImage.h).
using nfutest::MakeImage;
// The checksum a device holding `image` reports: its CRC-32 padded with zeros to whole blocks.
uint32_t ChecksumOf(Bytes image);
std::string ReadText(const std::string& path);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace nfuclitest
