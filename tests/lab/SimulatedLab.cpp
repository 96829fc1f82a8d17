/*
 * Sets up what a lab test needs: a temporary folder, the network lab and a device simulator
 * running in the lab's device namespace. The folder is made on construction, the other two by
 * Start(). The overload taking a count creates the lab first, because it asks it for addresses,
 * and passes its devices on to the other overload, which creates a lab only if there is none yet.
 */
#include "lab/SimulatedLab.h"

#include "lab/LabAvailability.h"
#include "support/TempDir.h"
#include "devsim/Wire.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace nfulab {

SimulatedLab::SimulatedLab()
{
    std::string path = nfutest::TempTemplate("nfu-lab-test-");
    // mkdtemp writes the final name into the buffer, so the path is kept only after it succeeds;
    // an empty folder name tells LabFixture::SetUp() of the failure. The folder is created with
    // mode 0700, hence the chmod.
    if (mkdtemp(path.data())) {
        m_Folder = path;
        // Also for programs run as another user.
        chmod(m_Folder.c_str(), 0755);
    }
}

SimulatedLab::~SimulatedLab()
{
    // The simulator works inside the lab's namespace, so it is stopped and destroyed before the
    // lab.
    if (m_Simulator)
        m_Simulator->Stop();
    m_Simulator.reset();
    m_Lab.reset();
    // With an error code remove_all does not throw for a file it cannot remove, which matters in a
    // destructor.
    std::error_code ignored;
    if (!m_Folder.empty())
        std::filesystem::remove_all(m_Folder, ignored);
}

devsim::DeviceConfig SimulatedLab::StandardDevice(int n, const std::string& address) const
{
    devsim::DeviceConfig device;
    device.name = "Device " + std::to_string(n + 1);
    device.firmware = "1.0." + std::to_string(n);
    device.serial = uint16_t(100 + n);
    device.platform = kLabPlatform;
    // Device 300 gets 0x02 and 0x2C as its last two bytes.
    device.mac = {{0x00, 0x50, 0xC2, 0x00, uint8_t(0x01 + (n >> 8)), uint8_t(n)}};
    devsim::ParseDotted(address, device.address);
    device.faults.rebootMs = 300;
    return device;
}

namespace {

// The lab's own options: the simulator adds the device addresses.
LabOptions WithoutDeviceAddresses(LabOptions options)
{
    options.deviceAddresses = 0;
    return options;
}

}  // namespace

void SimulatedLab::Start(int count, const AdjustDevice& adjust, const LabOptions& options)
{
    m_Lab = std::make_unique<nfulab::Lab>(WithoutDeviceAddresses(options));
    ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
    std::vector<devsim::DeviceConfig> devices;
    for (int i = 0; i < count; ++i) {
        devsim::DeviceConfig device = StandardDevice(i, m_Lab->DeviceAddress(i));
        // Set before `adjust` runs, so the callback may change it; a device that has an interface
        // is left alone by the other overload.
        device.interfaceName = m_Lab->DeviceInterface(0);
        device.prefix = options.prefix;
        if (adjust)
            adjust(i, device);
        devices.push_back(device);
    }
    ASSERT_NO_FATAL_FAILURE(Start(std::move(devices), options));
}

void SimulatedLab::Start(std::vector<devsim::DeviceConfig> devices, const LabOptions& options)
{
    if (!m_Lab) {
        m_Lab = std::make_unique<nfulab::Lab>(WithoutDeviceAddresses(options));
        ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
    }
    devsim::SimulatorOptions simulator;
    for (devsim::DeviceConfig& device : devices) {
        if (!device.interfaceName.empty())
            continue;
        if (m_Lab->RoutedSubnetOf(devsim::Dotted(device.address)) >= 0) {
            device.interfaceName = m_Lab->RoutedInterface();
            device.prefix = nfulab::Lab::kRoutedPrefix;
        } else {
            device.interfaceName = m_Lab->DeviceInterface(0);
        }
    }
    simulator.devices = std::move(devices);
    simulator.networkNamespace = m_Lab->DeviceNamespace();
    simulator.streamLevel = devsim::LogLevel::None;
    simulator.seed = 7;
    m_Simulator = std::make_unique<devsim::Simulator>(simulator);
    std::string error;
    ASSERT_TRUE(m_Simulator->Start(&error)) << error;
}

void LabFixture::SetUp()
{
    NFU_REQUIRE_LAB();
    m_Lab = std::make_unique<SimulatedLab>();
    ASSERT_FALSE(m_Lab->Folder().empty()) << "cannot make the test's folder in " << nfutest::TempDir();
}

}  // namespace nfulab
