// Discovery at scale on a private network: a thousand simulated devices
// answer every round of one scan, their replies spread over 100 ms as real
// devices answer, and the endpoint reads them with the receive buffer that a
// machine with default limits grants.
//
// The endpoint must read twenty thousand replies a second here, most of a
// processor's time: the test runs alone (RUN_SERIAL), as other tests beside
// it would take that time away and make it a test of the machine's load.
#include "Object/Pool.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/UpdateProtocol.h"
#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/ReceiveBuffer.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace bxProtocol;

// Notes every message instead of showing it; answers no file dialog.
class NotingUserInterface : public bxUserInterface {
public:
    NotingUserInterface() { bxSetUserInterface(this); }
    ~NotingUserInterface() override { bxSetUserInterface(nullptr); }
    int ShowMessage(const wxString& message, const wxString&, long, wxWindow*) override
    {
        messages.push_back(message);
        return wxOK;
    }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
    std::vector<wxString> messages;
};

// The endpoint, ticked by the test instead of its own timer, counting the
// info requests it sends.
class ScanningEndpoint : public bxUpdateSocket {
public:
    ScanningEndpoint() : bxUpdateSocket() { StopTimer(); }
    bool Send(const void* data, size_t length, const wxString& host) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        infoRequests += length >= 6 && GetBigEndian16(bytes + 4) == OP_INFO_REQUEST;
        return bxUpdateSocket::Send(data, length, host);
    }
    int infoRequests = 0;
};

constexpr int DEVICES = 1000;
constexpr int PREFIX = 22;  // 10.77.0.0/22 holds the thousand addresses from 10.77.0.10 on

// A build without optimisation, or with the sanitizers, handles a reply about
// twenty times slower than the release build (measured: 260 against 13
// microseconds for a known device), and the simulator in the same process
// slows down alike: twenty thousand replies a second cannot be read there.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool FULL_SPEED_BUILD = false;
#else
constexpr bool FULL_SPEED_BUILD = true;
#endif

class DiscoveryScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NFU_REQUIRE_LAB();
        if (!FULL_SPEED_BUILD)
            GTEST_SKIP() << "a sanitizer or unoptimised build reads replies too slowly for a thousand devices";
    }

    void TearDown() override
    {
        pool.Clear(false, true, false);
        m_LabEndpoint.reset();
        if (m_Simulator)
            m_Simulator->Stop();
    }

    // The lab, the simulated devices with their replies spread over
    // `jitterMs`, and an endpoint in the host namespace that sends for real.
    void Start(int jitterMs)
    {
        // The lab adds the addresses in one go and drops them with its
        // namespace: one by one they take seconds.
        m_Lab = std::make_unique<nfulab::Lab>(nfulab::LabOptions{DEVICES, false, PREFIX});
        ASSERT_TRUE(m_Lab->Ok()) << m_Lab->Error();
        devsim::SimulatorOptions options;
        options.networkNamespace = m_Lab->DeviceNamespace();
        options.keepLog = false;
        options.manageAddresses = false;
        options.seed = 11;
        for (int i = 0; i < DEVICES; ++i) {
            devsim::DeviceConfig device;
            device.name = "Device " + std::to_string(i + 1);
            device.serial = uint16_t(i + 1);
            device.platform = 0x0102;
            device.address = ParseAddress(m_Lab->DeviceAddress(i));
            device.prefix = PREFIX;
            device.interfaceName = m_Lab->DeviceInterface(0);
            device.faults.jitterMs = jitterMs;
            options.devices.push_back(device);
        }
        m_Simulator = std::make_unique<devsim::Simulator>(options);
        std::string error;
        ASSERT_TRUE(m_Simulator->Start(&error)) << error;

        nfulab::NetnsScope inside(m_Lab->HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        const std::vector<int> sockets =
            nfulab::UdpSocketsOpenedBy([this] { m_LabEndpoint = std::make_unique<ScanningEndpoint>(); }, PORT);
        ASSERT_TRUE(m_LabEndpoint->HasSocket());
        ASSERT_EQ(sockets.size(), 1u);
        m_ReceiveBuffer = nfulab::LimitToDefaultReceiveBuffer(sockets[0]);
        ASSERT_GT(m_ReceiveBuffer, 0);
        m_LabEndpoint->SetPool(&pool);
    }

    // One scan, ticked every 100 ms as the endpoint's own timer does, in a
    // plain event loop as the program's (no work of the test between two
    // datagrams), and the late replies of its last round.
    void Scan()
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        wxTimer pump;
        int ticks = 0, afterScan = 0;
        pump.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (m_LabEndpoint->GetState() != ST_IDLE && ++ticks < 600)
                m_LabEndpoint->Tick();
            else if (++afterScan == 5)
                loop.Exit();
        });
        m_LabEndpoint->Discovery().StartScan();
        pump.Start(bxUpdateSocket::TIMER_INTERVAL);
        loop.Run();
    }

    // The device addresses that are not in the pool, the first few of them.
    std::string Missing() const
    {
        std::ostringstream text;
        int missing = 0;
        for (int i = 0; i < DEVICES; ++i)
            if (!m_LabEndpoint->Discovery().FindDevice(ParseAddress(m_Lab->DeviceAddress(i))) && ++missing <= 10)
                text << m_Lab->DeviceAddress(i) << " ";
        return std::to_string(missing) + " missing: " + text.str();
    }

    long Drops() const
    {
        nfulab::NetnsScope inside(m_Lab->HostNamespace());
        return nfulab::ReceiveBufferDrops();
    }

    NotingUserInterface ui;
    bxPool pool{100000};
    std::unique_ptr<nfulab::Lab> m_Lab;
    std::unique_ptr<devsim::Simulator> m_Simulator;
    std::unique_ptr<ScanningEndpoint> m_LabEndpoint;
    int m_ReceiveBuffer = 0;
};

TEST_F(DiscoveryScaleTest, OneScanListsAThousandDevicesWhoseRepliesSpreadOver100Ms)
{
    ASSERT_NO_FATAL_FAILURE(Start(100));
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::printf("%zu of %d devices listed; receive buffer %d bytes, replies dropped for a full buffer: %ld\n",
                pool.GetCount(), DEVICES, m_ReceiveBuffer, Drops());
    // One scan: ten rounds to 255.255.255.255 and to the lab's broadcast address.
    EXPECT_EQ(m_LabEndpoint->infoRequests, 20);
    EXPECT_EQ(pool.GetCount(), size_t(DEVICES))
        << Missing() << "\nreceive buffer " << m_ReceiveBuffer << " bytes, replies dropped for a full buffer: "
        << Drops();
    const bxUpdateDevice* last = m_LabEndpoint->Discovery().FindDevice(ParseAddress(m_Lab->DeviceAddress(DEVICES - 1)));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName(), wxString::Format("Device %d", DEVICES));
    EXPECT_EQ(last->GetSerial(), DEVICES);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
