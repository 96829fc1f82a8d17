#include "ModalLab.h"

#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"
#include "devsim/Crc32.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "support/ToolkitSession.h"

#include <wx/dialog.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>

namespace modaltest {

RealDialogUserInterface::RealDialogUserInterface(std::function<double()> clock) : m_Clock(std::move(clock))
{
    bxSetUserInterface(this);
}

RealDialogUserInterface::~RealDialogUserInterface() { bxSetUserInterface(nullptr); }

int RealDialogUserInterface::ShowFor(wxDialog& dialog, int milliseconds, ShownPrompt prompt)
{
    prompt.openedMs = m_Clock();
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.EndModal(wxID_OK); });
    close.StartOnce(milliseconds);
    const int answer = dialog.ShowModal();
    prompt.closedMs = m_Clock();
    shown.push_back(prompt);
    return answer;
}

int RealDialogUserInterface::ShowMessage(const wxString& text, const wxString& caption, long style,
                                         wxWindow* parent)
{
    wxGenericMessageDialog box(parent, text, caption, style);
    ShowFor(box, openMs(text), {text, caption});
    return (style & wxYES_NO) ? wxYES : wxOK;
}

wxString RealDialogUserInterface::ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&,
                                                   const wxString&, long, const wxString&)
{
    if (files.empty())
        return wxString();
    const wxString file = files.front();
    files.pop_front();
    return file;
}

wxString RealDialogUserInterface::ChooseFileToSave(wxWindow*, const wxString& message, const wxString&,
                                                   const wxString&, const wxString&, long, const wxString&)
{
    wxDialog dialog(nullptr, wxID_ANY, message);
    ShowFor(dialog, saveOpenMs, {message, "save"});
    return ChooseFileToOpen(nullptr, message, wxString(), wxString(), wxString(), 0, wxString());
}

void ModalLabTest::SetUp()
{
    NFU_REQUIRE_LAB();
    m_Ui = std::make_unique<RealDialogUserInterface>([this] { return m_Simulator ? m_Simulator->NowMs() : 0.0; });
    char path[] = "/tmp/nfu-modal-test-XXXXXX";
    if (mkdtemp(path))
        folder = path;
}

void ModalLabTest::TearDown()
{
    if (m_Endpoint)
        m_Endpoint->ForgetDevices();
    pool.Clear(false, true, false);
    m_Endpoint.reset();
    if (m_Simulator)
        m_Simulator->Stop();
    m_Simulator.reset();
    m_Lab.reset();
    m_Ui.reset();
    if (!folder.empty())
        std::system(("rm -rf '" + folder + "'").c_str());
}

void ModalLabTest::Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust, int prefix)
{
    m_Lab = std::make_unique<nfulab::Lab>(nfulab::LabOptions{0, false, prefix});
    ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
    devsim::SimulatorOptions options;
    for (int i = 0; i < count; ++i) {
        devsim::DeviceConfig device;
        device.name = "Device " + std::to_string(i + 1);
        device.firmware = "1.0." + std::to_string(i);
        device.serial = uint16_t(100 + i);
        device.platform = 0x0102;
        device.mac = {{0x00, 0x50, 0xC2, 0x00, uint8_t(i >> 8), uint8_t(i)}};
        device.address = bxProtocol::ParseAddress(m_Lab->DeviceAddress(i));
        device.interfaceName = m_Lab->DeviceInterface(0);
        device.prefix = prefix;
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
    {
        nfulab::NetnsScope inside(m_Lab->HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        m_Endpoint = std::make_unique<bxUpdateSocket>();
    }
    ASSERT_TRUE(m_Endpoint->HasSocket());
    ASSERT_TRUE(m_Endpoint->IsTimerRunning());
    m_Endpoint->SetPool(&pool);
    m_ScreenshotOffer = std::make_unique<nfutest::ScreenshotOffer>(*m_Endpoint);
    m_Endpoint->SetListener(m_ScreenshotOffer.get());
}

bxUpdateDevice* ModalLabTest::Device(int n)
{
    return m_Endpoint->Discovery().FindDevice(bxProtocol::ParseAddress(m_Lab->DeviceAddress(n)));
}

void ModalLabTest::Scan()
{
    m_Endpoint->Discovery().StartScan();
    ASSERT_TRUE(RunUntil([this] { return m_Endpoint->GetState() == ST_IDLE; }, 5000));
    nfutest::RunEventLoopFor(200);  // late replies
}

bool ModalLabTest::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    return nfutest::RunEventLoopUntil(done, timeoutMs);
}

wxString ModalLabTest::WriteImage(const Bytes& image)
{
    const std::string path = folder + "/image.dfu";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return wxString::FromUTF8(path);
}

uint32_t ModalLabTest::ChecksumOf(Bytes image)
{
    image.resize((image.size() + 255) / 256 * 256, 0);
    return devsim::Crc32(image.data(), image.size());
}

double ModalLabTest::FirstReceived(uint16_t opcode, const std::string& address) const
{
    const uint32_t device = bxProtocol::ParseAddress(address);
    for (const devsim::LogEntry& entry : m_Simulator->Received(opcode))
        if (entry.local == device)
            return entry.timeMs;
    return -1;
}

}  // namespace modaltest
