// The lab as the lab tests use it: a lab (see Lab.h) with the device
// simulator running in its device namespace, and a folder of the test's own.
// LabFixture is the base of the lab tests' fixtures; a fixture that has
// another base already holds a SimulatedLab itself.
#pragma once

#include "devsim/Simulator.h"
#include "lab/Lab.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nfulab {

using AdjustDevice = std::function<void(int, devsim::DeviceConfig&)>;

// The platform of the standard devices.
constexpr uint16_t kLabPlatform = 0x0102;

class SimulatedLab {
public:
    SimulatedLab();  // makes the folder
    ~SimulatedLab(); // stops the simulator, removes the lab and the folder
    SimulatedLab(const SimulatedLab&) = delete;
    SimulatedLab& operator=(const SimulatedLab&) = delete;

    // Device n as most tests want it, on the lab's first link: "Device <n+1>", firmware
    // "1.0.<n>", serial 100 + n, the platform above, MAC 00:50:C2:00:01:<n> (counting on in
    // the fifth byte past 255), a reboot of 300 ms.
    devsim::DeviceConfig StandardDevice(int n, const std::string& address) const;

    // The lab and `count` standard devices from DeviceAddress(0) on, `adjust` changing each first.
    // Use with ASSERT_NO_FATAL_FAILURE.
    void Start(int count, const AdjustDevice& adjust = {}, const LabOptions& options = LabOptions());
    // The lab and these devices. Those without an interface get the first link's, or, with an
    // address in one of the lab's routed subnets, the routed interface and its prefix.
    void Start(std::vector<devsim::DeviceConfig> devices, const LabOptions& options = LabOptions());

    bool Started() const { return m_Simulator != nullptr; }
    nfulab::Lab& Lab() { return *m_Lab; }
    const nfulab::Lab& Lab() const { return *m_Lab; }
    devsim::Simulator& Simulator() { return *m_Simulator; }
    const devsim::Simulator& Simulator() const { return *m_Simulator; }
    std::string Address(int n, int link = 0) const { return m_Lab->DeviceAddress(n, link); }
    const std::string& Folder() const { return m_Folder; }
    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

private:
    std::string m_Folder;
    std::unique_ptr<nfulab::Lab> m_Lab;
    std::unique_ptr<devsim::Simulator> m_Simulator;
};

// The base of the lab tests' fixtures: skips the test where no lab can be made
// (without root), and holds the lab, started by StartLab().
class LabFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { m_Lab.reset(); }

    void StartLab(int count, const AdjustDevice& adjust = {}, const LabOptions& options = LabOptions())
    {
        m_Lab->Start(count, adjust, options);
    }
    void StartLab(std::vector<devsim::DeviceConfig> devices, const LabOptions& options = LabOptions())
    {
        m_Lab->Start(std::move(devices), options);
    }

    SimulatedLab& Sim() { return *m_Lab; }
    nfulab::Lab& Lab() { return m_Lab->Lab(); }
    devsim::Simulator& Simulator() { return m_Lab->Simulator(); }
    const devsim::Simulator& Simulator() const { return m_Lab->Simulator(); }
    std::string Address(int n, int link = 0) const { return m_Lab->Address(n, link); }
    const std::string& Folder() const { return m_Lab->Folder(); }
    std::string PathOf(const std::string& name) const { return m_Lab->PathOf(name); }

private:
    std::unique_ptr<SimulatedLab> m_Lab;
};

}  // namespace nfulab
