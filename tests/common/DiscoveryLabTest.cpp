// Discovery at scale on a private network: a thousand simulated devices
// answer every round of one scan, their replies spread over 100 ms as real
// devices answer, and the endpoint reads them with the receive buffer that a
// machine with default limits grants.
#include "EndpointFixture.h"

#include "devsim/Simulator.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/ReceiveBuffer.h"
#include "support/ToolkitSession.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

using namespace nfutest;
using namespace bxProtocol;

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

class DiscoveryLabTest : public EndpointTest {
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
            nfulab::UdpSocketsOpenedBy([this] { m_LabEndpoint = std::make_unique<RecordingEndpoint>(); }, PORT);
        ASSERT_TRUE(m_LabEndpoint->HasSocket());
        ASSERT_EQ(sockets.size(), 1u);
        m_ReceiveBuffer = nfulab::LimitToDefaultReceiveBuffer(sockets[0]);
        ASSERT_GT(m_ReceiveBuffer, 0);
        m_LabEndpoint->sendForReal = true;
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
                m_LabEndpoint->Ticks(1);
            else if (++afterScan == 5)
                loop.Exit();
        });
        m_LabEndpoint->StartScan();
        pump.Start(bxUpdateSocket::TIMER_INTERVAL);
        loop.Run();
    }

    // The device addresses that are not in the pool, the first few of them.
    std::string Missing() const
    {
        std::ostringstream text;
        int missing = 0;
        for (int i = 0; i < DEVICES; ++i)
            if (!m_LabEndpoint->FindDevice(ParseAddress(m_Lab->DeviceAddress(i))) && ++missing <= 10)
                text << m_Lab->DeviceAddress(i) << " ";
        return std::to_string(missing) + " missing: " + text.str();
    }

    long Drops() const
    {
        nfulab::NetnsScope inside(m_Lab->HostNamespace());
        return nfulab::ReceiveBufferDrops();
    }

    std::unique_ptr<nfulab::Lab> m_Lab;
    std::unique_ptr<devsim::Simulator> m_Simulator;
    std::unique_ptr<RecordingEndpoint> m_LabEndpoint;
    int m_ReceiveBuffer = 0;
};

TEST_F(DiscoveryLabTest, OneScanListsAThousandDevicesWhoseRepliesSpreadOver100Ms)
{
    ASSERT_NO_FATAL_FAILURE(Start(100));
    ASSERT_NO_FATAL_FAILURE(Scan());
    std::printf("%zu of %d devices listed; receive buffer %d bytes, replies dropped for a full buffer: %ld\n",
                pool.GetCount(), DEVICES, m_ReceiveBuffer, Drops());
    // One scan: ten rounds to 255.255.255.255 and to the lab's broadcast address.
    EXPECT_EQ(m_LabEndpoint->SentWith(OP_INFO_REQUEST).size(), 20u);
    EXPECT_EQ(pool.GetCount(), size_t(DEVICES))
        << Missing() << "\nreceive buffer " << m_ReceiveBuffer << " bytes, replies dropped for a full buffer: "
        << Drops();
    const bxUpdateDevice* last = m_LabEndpoint->FindDevice(ParseAddress(m_Lab->DeviceAddress(DEVICES - 1)));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName(), wxString::Format("Device %d", DEVICES));
    EXPECT_EQ(last->GetSerial(), DEVICES);
}

}  // namespace
