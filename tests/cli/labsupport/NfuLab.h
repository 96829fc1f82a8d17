// A lab for nfu: the device simulator in-process in the lab's device
// namespace, and the real nfu program run in its host namespace, with a
// home folder of its own and no display, desktop or session bus.
#pragma once

#include "labsupport/NfuProcess.h"

#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "support/TestImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nfuclitest {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t PLATFORM = 0x0102;

// How one run of nfu ended.
struct NfuRun {
    bool ended = false;  // false: it did not end in time and was killed
    int status = -1000;
    std::string out;     // standard output
    std::string err;     // standard error
};

std::ostream& operator<<(std::ostream& stream, const NfuRun& run);

class NfuLabTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The lab and `count` devices from 10.77.0.10 on, named "Device 1"... with firmware "1.0.<n>",
    // serials from 100, the platform above and a short reboot; `adjust` changes them first.
    void Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust = {});

    // Runs nfu with these arguments in the host namespace and waits for its end.
    NfuRun Nfu(const std::vector<std::string>& args, int timeoutMs = 120000,
               const NfuRunOptions& options = NfuRunOptions());
    // Starts nfu and returns at once.
    std::unique_ptr<NfuProcess> StartNfu(const std::vector<std::string>& args,
                                         const NfuRunOptions& options = NfuRunOptions());
    // The environment nfu gets unless a test gives another: HOME (a folder of the test) alone.
    std::vector<std::string> Environment() const;

    devsim::Simulator& Simulator() { return *m_Simulator; }
    nfulab::Lab& Lab() { return *m_Lab; }
    std::string Address(int n) const { return m_Lab->DeviceAddress(n); }
    // A path in the test's own folder.
    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }
    std::string WriteFile(const std::string& name, const Bytes& bytes) const;
    std::string HomeFolder() const { return PathOf("home"); }
    // Datagrams that reached the simulator so far.
    size_t DatagramsReceived() const;

private:
    std::string m_Folder;
    std::unique_ptr<nfulab::Lab> m_Lab;
    std::unique_ptr<devsim::Simulator> m_Simulator;
};

// The tests' plain image (support/TestImage.h).
using nfutest::MakeImage;
// The checksum a device holding `image` reports: its CRC-32 padded with zeros to whole blocks.
uint32_t ChecksumOf(Bytes image);
std::string ReadText(const std::string& path);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace nfuclitest
