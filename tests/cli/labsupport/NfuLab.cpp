#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"
#include "devsim/Crc32.h"
#include "lab/LabAvailability.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace nfuclitest {

std::ostream& operator<<(std::ostream& stream, const NfuRun& run)
{
    return stream << (run.ended ? "exit status " + std::to_string(run.status) : std::string("did not end"))
                  << "\n--- standard output:\n"
                  << run.out << "--- standard error:\n"
                  << run.err << "---";
}

void NfuLabTest::SetUp()
{
    NFU_REQUIRE_LAB();
    char path[] = "/tmp/nfu-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    m_Folder = path;
    // Also for nfu run as another user: its home and the files the test writes.
    chmod(m_Folder.c_str(), 0755);
    mkdir(HomeFolder().c_str(), 0777);
    chmod(HomeFolder().c_str(), 01777);
}

void NfuLabTest::TearDown()
{
    if (m_Simulator)
        m_Simulator->Stop();
    m_Simulator.reset();
    m_Lab.reset();
    if (!m_Folder.empty())
        std::system(("rm -rf '" + m_Folder + "'").c_str());
}

void NfuLabTest::Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust)
{
    m_Lab = std::make_unique<nfulab::Lab>();
    ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
    devsim::SimulatorOptions options;
    for (int i = 0; i < count; ++i) {
        devsim::DeviceConfig device;
        device.name = "Device " + std::to_string(i + 1);
        device.firmware = "1.0." + std::to_string(i);
        device.serial = uint16_t(100 + i);
        device.platform = PLATFORM;
        device.mac = {{0x00, 0x50, 0xC2, 0x00, 0x01, uint8_t(i)}};
        device.address = bxProtocol::ParseAddress(m_Lab->DeviceAddress(i));
        device.interfaceName = m_Lab->DeviceInterface(0);
        device.faults.rebootMs = 300;
        if (adjust)
            adjust(i, device);
        options.devices.push_back(device);
    }
    options.networkNamespace = m_Lab->DeviceNamespace();
    options.streamLevel = devsim::LogLevel::None;
    options.seed = 7;
    m_Simulator = std::make_unique<devsim::Simulator>(options);
    std::string error;
    ASSERT_TRUE(m_Simulator->Start(&error)) << error;
}

std::vector<std::string> NfuLabTest::Environment() const { return {"HOME=" + HomeFolder()}; }

std::unique_ptr<NfuProcess> NfuLabTest::StartNfu(const std::vector<std::string>& args, const NfuRunOptions& options)
{
    std::vector<std::string> argv = {NFU_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    NfuRunOptions withHome = options;
    if (withHome.environment.empty())
        withHome.environment = Environment();
    std::string error;
    std::unique_ptr<NfuProcess> process = NfuProcess::Start(m_Lab->HostNamespace(), argv, withHome, &error);
    EXPECT_TRUE(process) << error;
    return process;
}

NfuRun NfuLabTest::Nfu(const std::vector<std::string>& args, int timeoutMs, const NfuRunOptions& options)
{
    NfuRun run;
    std::unique_ptr<NfuProcess> process = StartNfu(args, options);
    if (!process)
        return run;
    run.ended = process->Wait(timeoutMs);
    if (!run.ended) {
        process->Signal(SIGKILL);
        process->Wait(5000);
    }
    run.status = process->ExitStatus();
    run.out = process->Stdout();
    run.err = process->Stderr();
    return run;
}

std::string NfuLabTest::WriteFile(const std::string& name, const Bytes& bytes) const
{
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

size_t NfuLabTest::DatagramsReceived() const
{
    size_t count = 0;
    for (const devsim::LogEntry& entry : m_Simulator->Log())
        count += entry.kind == devsim::LogEntry::Kind::Received;
    return count;
}

uint32_t ChecksumOf(Bytes image)
{
    image.resize((image.size() + 255) / 256 * 256, 0);
    return devsim::Crc32(image.data(), image.size());
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace nfuclitest
