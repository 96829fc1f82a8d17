// The device record and discovery: the record's properties, its list cells
// and reachability, scanning, and what an info reply makes of a device.
#include "EndpointFixture.h"
#include "app/StatusText.h"

#include "common/endpoint/InterfaceLists.h"
#include "common/protocol/InfoReply.h"

#include <wx/listbase.h>

#include <cstdio>

namespace {

using namespace nfutest;
using namespace bxProtocol;

// Hears the notifications of the objects and pools it is registered with.
class Listener : public wxEvtHandler {
public:
    // Both event types go to one handler, so heard keeps a single arrival order for pool and
    // property notifications, whichever object sent them.
    Listener()
    {
        Bind(bxEVT_POOL, &Listener::Hear, this);
        Bind(bxEVT_PROPERTY_CHANGED, &Listener::Hear, this);
    }
    struct Heard {
        wxEventType type;
        void* clientData;
        int code;
    };
    // Grows with each notification and is never cleared here, so a test registers its listener
    // after the setup replies if it wants to count only what follows. Listeners live on the test's
    // stack and have to be removed from a device or pool that outlives them.
    std::vector<Heard> heard;

private:
    void Hear(wxCommandEvent& event) { heard.push_back({event.GetEventType(), event.GetClientData(), event.GetInt()}); }
};

// Builds the three parallel lists that describe the machine's interfaces. The broadcast address is
// the address with all host bits set: 0x0A4D0001 with mask 0xFFFFFF00 gives 0x0A4D00FF, that is
// 10.77.0.255. Both arguments are read by the same index, so masks needs at least as many entries
// as addresses.
bxInterfaceLists Interfaces(std::vector<uint32_t> addresses, std::vector<uint32_t> masks)
{
    bxInterfaceLists lists;
    lists.addresses = addresses;
    lists.masks = masks;
    for (size_t i = 0; i < addresses.size(); ++i)
        lists.broadcasts.push_back(addresses[i] | ~masks[i]);
    return lists;
}

// Pins the record's layout as the property list and the device list show it: labels, order, flags
// and the values of a device that no reply has filled yet.
TEST(UpdateDeviceTest, PropertiesInOrderWithLabelsFlagsAndDefaults)
{
    bxUpdateDevice device;
    struct Expected {
        const char* label;
        uint32_t flags;
        const char* value;
    };
    const Expected expected[] = {
        {"Generic", 0, ""},           {"GenericName", 0x41, "-"},      {"GenericFirmware", 0x41, "-"},
        {"GenericIP Address", 0x41, "-"}, {"GenericSerial Nr", 0x41, "-"}, {"GenericPlatform", 0x03, "0"},
        {"GenericMAC Address", 0x03, "-"}, {"GenericUpdate", 0x41, ""},
    };
    const bxPropertyList* properties = device.GetProperties();
    // Has to stop the test on a mismatch, because the loop below indexes expected by position and
    // a longer property list would read past its end.
    ASSERT_EQ(properties->GetCount(), std::size(expected));
    size_t i = 0;
    for (const bxProperty* property : *properties) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(property->GetLabel(), expected[i].label);
        EXPECT_EQ(property->GetFlags(), expected[i].flags);
        // The category heading carries no value worth comparing, so only its label and flags are
        // checked.
        if (!property->IsCategory()) {
            EXPECT_EQ(property->GetValueString(), expected[i].value);
        }
        ++i;
    }
    const wxArrayString columns = device.GetColumnTitles();
    // The titles belong to the properties with flags 0x41, in the same order. Platform and MAC
    // Address have 0x03 and get no column.
    EXPECT_EQ(std::vector<wxString>(columns.begin(), columns.end()),
              (std::vector<wxString>{"Name", "Firmware", "IP Address", "Serial Nr", "Update"}));
    EXPECT_EQ(device.GetAddress(), 0u);
    // The caller owns the object that CreateObject returns. The cast then checks that it is a
    // device record and not just some object with properties.
    std::unique_ptr<bxObjectWithProperties> copy(device.CreateObject());
    EXPECT_NE(dynamic_cast<bxUpdateDevice*>(copy.get()), nullptr);
}

TEST(UpdateDeviceTest, ReachableWhenSomeInterfaceSharesTheSubnet)
{
    struct Case {
        const char* what;
        uint32_t address;
        std::vector<uint32_t> addresses, masks;
        bool reachable;
    };
    const Case cases[] = {
        {"no interface", 0x0A000005, {}, {}, false},
        {"other subnet", 0x0A000005, {0xC0A8010A}, {0xFFFFFF00}, false},
        {"second interface matches", 0x0A000005, {0xC0A8010A, 0x0A000001}, {0xFFFFFF00, 0xFF000000}, true},
        {"same /24", 0xC0A801FE, {0xC0A8010A}, {0xFFFFFF00}, true},
        {"next /24", 0xC0A80201, {0xC0A8010A}, {0xFFFFFF00}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bxUpdateDevice::IsReachable(c.address, c.addresses, c.masks), c.reachable);
    }
}

class DiscoveryTest : public EndpointTest {};

TEST_F(DiscoveryTest, ListCellsCarryTextAndTheReachabilityImage)
{
    bxUpdateDevice* device = AddDevice(0x0A000005, false);
    ASSERT_NE(device, nullptr);
    // Starts from a fresh item on each call, so mask bits or an image from an earlier query cannot
    // linger. The cell is computed anew each time, which is how the same device changes its image
    // once the interfaces change.
    auto cell = [&](const char* label) {
        wxListItem item;
        device->GetListItem(label, item);
        return item;
    };
    EXPECT_EQ(cell("GenericIP Address").GetImage(), bxUpdateDevice::IMAGE_WARNING);  // no interface at all
    EXPECT_TRUE(cell("GenericIP Address").GetMask() & wxLIST_MASK_IMAGE);
    EXPECT_EQ(cell("GenericIP Address").GetText(), "10.0.0.5");

    endpoint.SetInterfaces(Interfaces({0xC0A8010A}, {0xFFFFFF00}));
    EXPECT_EQ(cell("GenericIP Address").GetImage(), bxUpdateDevice::IMAGE_WARNING);
    endpoint.SetInterfaces(Interfaces({0xC0A8010A, 0x0A000001}, {0xFFFFFF00, 0xFF000000}));
    EXPECT_EQ(cell("GenericIP Address").GetImage(), bxUpdateDevice::IMAGE_NONE);

    EXPECT_EQ(cell("GenericName").GetImage(), bxUpdateDevice::IMAGE_NONE);
    EXPECT_EQ(cell("GenericName").GetText(), "Dimmer");
    // Only some cells carry an image. Without the image bit in the mask a list control ignores the
    // item's image field, so the serial number cell is text alone.
    EXPECT_FALSE(cell("GenericSerial Nr").GetMask() & wxLIST_MASK_IMAGE);
    EXPECT_EQ(cell("GenericSerial Nr").GetText(), "1234");
    EXPECT_TRUE(cell("GenericSerial Nr").GetMask() & wxLIST_MASK_TEXT);
}

// Follows one reply from its bytes to the device in the pool: the numeric getters return what was
// sent, and the text getters return what the user sees.
TEST_F(DiscoveryTest, InfoReplyCreatesADeviceWithEveryField)
{
    Listener poolListener;
    pool.AddEventHandler(&poolListener);
    DeviceReply reply;
    // The mask and gateway get values of their own, so a parser that reads one field in place of
    // another is noticed.
    reply.staticAddress = 0xC0A80114;
    reply.mask = 0xFFFF0000;
    reply.gateway = 0xC0A801FE;
    Deliver(reply.Build(), 0xC0A80114);

    ASSERT_EQ(pool.GetCount(), 1u);
    auto* device = dynamic_cast<bxUpdateDevice*>(pool.GetFirst());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "Dimmer");
    EXPECT_EQ(device->GetFirmware(), "2.1");
    EXPECT_EQ(device->GetAddressText(), "192.168.1.20");
    EXPECT_EQ(device->GetSerialText(), "1234");
    // Platform 0x0102 is shown in decimal: 1 * 256 + 2 = 258.
    EXPECT_EQ(device->GetValueText("GenericPlatform"), "258");
    EXPECT_EQ(device->GetMacText(), "00:50:C2:12:AB:0F");
    EXPECT_EQ(device->GetAddress(), 0xC0A80114u);
    EXPECT_EQ(device->GetStaticAddress(), 0xC0A80114u);
    EXPECT_EQ(device->GetMask(), 0xFFFF0000u);
    EXPECT_EQ(device->GetGateway(), 0xC0A801FEu);
    EXPECT_EQ(device->GetSerial(), 1234);
    EXPECT_EQ(device->GetPlatform(), 0x0102);
    // The endpoint registers itself as a handler of each device it creates here;
    // EndpointLeavesTheDevicesItListensTo covers the other end of that bond.
    EXPECT_TRUE(device->HasEventHandler(&endpoint));
    // One added notification for the whole reply, with the new device as client data.
    ASSERT_EQ(poolListener.heard.size(), 1u);
    EXPECT_EQ(poolListener.heard[0].code, bxPOOL_ADDED);
    EXPECT_EQ(poolListener.heard[0].clientData, device);
    pool.RemoveEventHandler(&poolListener);
}

TEST_F(DiscoveryTest, SecondReplyRefreshesTheSameDevice)
{
    Deliver(DeviceReply().Build(), 0x0A4D000A);
    bxUpdateDevice* device = endpoint.Discovery().FindDevice(0x0A4D000A);
    ASSERT_NE(device, nullptr);
    // Registered only after the first reply, so the creation of the device is not among the
    // notifications counted below.
    Listener deviceListener, poolListener;
    device->AddEventHandler(&deviceListener);
    pool.AddEventHandler(&poolListener);

    DeviceReply renamed;
    renamed.name = "Spot";
    renamed.firmware = std::string("\x55\xAA", 2) + "2.2";
    // Serial 0xFFFF stands for no serial number and is shown as a dash, as in a record that was
    // never filled.
    renamed.serial = 0xFFFF;
    Deliver(renamed.Build(), 0x0A4D000A);

    EXPECT_EQ(pool.GetCount(), 1u);
    // The device is refreshed in place: the pool neither gains nor loses an object, so its
    // listeners hear nothing, and pointers held to the device stay good.
    EXPECT_TRUE(poolListener.heard.empty());
    EXPECT_EQ(device->GetName(), "Spot");
    EXPECT_EQ(device->GetFirmware(), "2.2");
    EXPECT_EQ(device->GetSerialText(), "-");
    // Name, firmware and serial all change, yet listeners get a single notification. Code -1 with
    // no client data means that it singles out no property.
    ASSERT_EQ(deviceListener.heard.size(), 1u);
    EXPECT_EQ(deviceListener.heard[0].type, bxEVT_PROPERTY_CHANGED);
    EXPECT_EQ(deviceListener.heard[0].code, -1);
    EXPECT_EQ(deviceListener.heard[0].clientData, nullptr);

    Deliver(DeviceReply().Build(), 0x0A4D000B);  // another address: another device
    EXPECT_EQ(pool.GetCount(), 2u);
    device->RemoveEventHandler(&deviceListener);
    pool.RemoveEventHandler(&poolListener);
}

// Two MAC addresses that answer from one address within the same scan are a conflict, unlike a MAC
// that changes between scans (see the next test). The first device keeps the row, and the second
// leaves only the conflict mark and one message.
TEST_F(DiscoveryTest, TwoDevicesOnOneAddressKeepOneRowAndAreReportedOnce)
{
    DeviceReply first, second;
    second.name = "Intruder";
    second.mac[5] = 0x99;
    second.serial = 77;
    endpoint.Discovery().StartScan();
    // Three alternating rounds give six replies, so the conflict is seen again and again. The
    // comparison with a one-element list below proves that it is still reported once.
    for (int round = 0; round < 3; ++round) {
        Deliver(first.Build(), 0x0A4D000A);
        Deliver(second.Build(), 0x0A4D000A);
    }
    ASSERT_EQ(pool.GetCount(), 1u);
    bxUpdateDevice* device = endpoint.Discovery().FindDevice(0x0A4D000A);
    EXPECT_EQ(device->GetName(), "Dimmer");  // the row stays the first device's
    EXPECT_EQ(device->GetSerial(), 1234);
    EXPECT_EQ(device->GetMacText(), "00:50:C2:12:AB:0F");
    EXPECT_TRUE(device->HasAddressConflict());
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"Two devices answer from 10.77.0.10 (MAC 00:50:C2:12:AB:0F and "
                                                "00:50:C2:12:AB:99): give them different addresses with Set IP "
                                                "before updating them."});
    EXPECT_EQ(ui.messages[0].caption, "Message");

    // An update run that reaches the device refuses it.
    endpoint.Ticks(11);
    // The eleven ticks before this end the scan, because an update starts from the idle state.
    device->SetSelected(true, false);
    StartUpdate(MakeImage(1000));
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    // The refusal comes before any connect request is sent. The user sees the same text a second
    // time, as the reason why the update did not run.
    EXPECT_TRUE(endpoint.SentWith(OP_CONNECT).empty());
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, ui.messages[0].text);
}

TEST_F(DiscoveryTest, MacAddressChangedSinceTheLastScanIsTakenOver)
{
    DeviceReply before, after;
    after.mac[5] = 0x42;
    after.serial = 5;
    endpoint.Discovery().StartScan();
    Deliver(before.Build(), 0x0A4D000A);
    // Twenty ticks are more than the eleven a scan needs, so the next StartScan begins a new scan.
    // Without this gap the changed MAC would arrive in the same scan and count as a conflict.
    endpoint.Ticks(20);
    endpoint.Discovery().StartScan();
    Deliver(after.Build(), 0x0A4D000A);
    // The repeated reply shows that the new MAC has replaced the old one as the reference: it is
    // compared with :42 and raises no conflict.
    Deliver(after.Build(), 0x0A4D000A);
    bxUpdateDevice* device = endpoint.Discovery().FindDevice(0x0A4D000A);
    EXPECT_EQ(device->GetMacText(), "00:50:C2:12:AB:42");
    EXPECT_EQ(device->GetSerial(), 5);
    EXPECT_FALSE(device->HasAddressConflict());
    EXPECT_TRUE(ui.messages.empty());
}

// Covers the way from raw reply bytes to displayed text. Bytes above 0x7F are read as
// Windows-1252, so 0x80 becomes the euro sign, and bytes undefined there, such as 0x81, keep their
// value as the character code. The two-byte prefix is dropped from the firmware text only when it
// is complete.
TEST_F(DiscoveryTest, TextsDecodeEveryByte)
{
    struct Case {
        const char* what;
        std::string name, firmware;
        wxString expectedName, expectedFirmware;
    };
    const std::string prefix("\x55\xAA", 2);
    // In the second case the literal is split after \x55 because a hex escape takes all hex digits
    // that follow, and would swallow the 1. In the name case 26 letters go in and 18 come out, A
    // to R, as the field holds no more.
    const Case cases[] = {
        {"prefix skipped", "A", prefix + "1.2", "A", "1.2"},
        {"half a prefix is text", "A", "\x55" "1.2", "A", "U1.2"},
        {"no firmware", "A", "\xFF" "junk", "A", "No firmware"},
        {"Western European letters", "Caf\xE9 \xC4", prefix + "1.0\xDF", wxString::FromUTF8("Café Ä"),
         wxString::FromUTF8("1.0ß")},
        {"code page punctuation", "\x80 \x93x\x94", "\x85", wxString::FromUTF8("€ “x”"), wxString::FromUTF8("…")},
        {"undefined code page bytes", "\x81\x8D", "\x9D", wxString(L"\x81\x8D"), wxString(L"\x9D")},
        {"a name filling its field", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "1", "ABCDEFGHIJKLMNOPQR", "1"},
        {"empty", "", "", "", ""},
    };
    // Each case gets an address of its own, starting at 0x0A000011, so its reply creates a new
    // device instead of refreshing the one before.
    uint32_t address = 0x0A000010;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceReply reply;
        reply.name = c.name;
        reply.firmware = c.firmware;
        Deliver(reply.Build(), ++address);
        bxUpdateDevice* device = endpoint.Discovery().FindDevice(address);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetName(), c.expectedName);
        EXPECT_EQ(device->GetFirmware(), c.expectedFirmware);
    }
}

TEST_F(DiscoveryTest, GatewayOnlyFromRepliesLongerThan182Bytes)
{
    for (size_t length : {size_t(182), size_t(186), size_t(183)}) {
        SCOPED_TRACE(length);
        Bytes reply = DeviceReply().Build();
        // Growing to 186 bytes first makes room for the four gateway bytes at offsets 182 to 185;
        // the second resize then cuts the reply to the length under test.
        reply.resize(186, 0);
        PutBigEndian32(&reply[182], 0x0A0000FE);
        reply.resize(length);
        const bxInfoReply parsed = bxInfoReply::Parse(bxReceivedDatagram(reply.data(), reply.size(), 1));
        // 183 bytes: the rest of the gateway lies beyond the end and reads as zeros.
        EXPECT_EQ(parsed.gateway, length == 182 ? 0u : length == 186 ? 0x0A0000FEu : 0x0A000000u);
    }
    // A reply cut short keeps the fields it has and reads the rest as zeros.
    Bytes cut = DeviceReply().Build();
    // At 34 bytes the serial number is still inside the reply while platform and firmware lie
    // beyond its end. The missing firmware reads as empty text, not as "No firmware".
    cut.resize(34);
    Deliver(cut, 0x0A000020);
    bxUpdateDevice* device = endpoint.Discovery().FindDevice(0x0A000020);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetSerial(), 1234);
    EXPECT_EQ(device->GetPlatform(), 0);
    EXPECT_EQ(device->GetFirmware(), "");
}

// The first ten ticks send one round each, and the eleventh finds no round left and returns to
// idle. A round goes to the limited broadcast address first and then to each interface's own, in
// list order.
TEST_F(DiscoveryTest, ScanSendsTenRoundsToEveryBroadcastAddress)
{
    endpoint.SetInterfaces(Interfaces({0x0A4D0001, 0x0A4E0001}, {0xFFFFFF00, 0xFFFF0000}));
    // Text still buffered from earlier output would otherwise be written during the capture and
    // end up in the trace.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    endpoint.Discovery().StartScan();
    EXPECT_EQ(endpoint.GetState(), ST_SCANNING);
    EXPECT_EQ(bxStatusText(endpoint), "Scanning for devices");
    endpoint.Ticks(10);
    EXPECT_EQ(endpoint.GetState(), ST_SCANNING);
    endpoint.Ticks(1);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);

    const wxString hosts[] = {"255.255.255.255", "10.77.0.255", "10.78.255.255"};
    ASSERT_EQ(endpoint.sent.size(), 30u);
    for (size_t i = 0; i < endpoint.sent.size(); ++i) {
        const SentDatagram& sent = endpoint.sent[i];
        EXPECT_EQ(sent.bytes, Header(OP_INFO_REQUEST));
        // Three hosts a round: datagrams 0 to 2 belong to tick 1, and 27 to 29 to tick 10.
        EXPECT_EQ(sent.tick, int(i / 3) + 1);
        EXPECT_EQ(sent.host, hosts[i % 3]);
    }
    std::string expectedTrace;
    for (int round = 0; round < 10; ++round)
        expectedTrace += "10.77.0.255\n10.78.255.255\n";
    EXPECT_EQ(trace, expectedTrace);
}

TEST_F(DiscoveryTest, RepliesAreTakenWhileIdleButNotDuringAnUpdate)
{
    Deliver(DeviceReply().Build(), 0x0A000001);
    EXPECT_EQ(pool.GetCount(), 1u);
    // Each state is set directly, without a real update behind it. The reply comes from an address
    // not yet in the pool, so accepting it would raise the count to two, and a scan request must
    // leave the busy state as it is.
    for (bxEndpointState busy : {ST_NEXT_DEVICE, ST_CONNECTING, ST_WRITING, ST_SETTING_MAC}) {
        endpoint.SetState(busy);
        Deliver(DeviceReply().Build(), 0x0A000002);
        endpoint.Discovery().StartScan();
        EXPECT_EQ(endpoint.GetState(), busy);
    }
    EXPECT_EQ(pool.GetCount(), 1u);
}

TEST_F(DiscoveryTest, ADeviceThePoolRefusesIsDeleted)
{
    // Holds a single object, so the second device is created from its reply and then finds no
    // room.
    bxPool small(1);
    endpoint.SetPool(&small);
    Deliver(DeviceReply().Build(), 0x0A000001);
    Deliver(DeviceReply().Build(), 0x0A000002);  // refused: deleted at once (the sanitizer sees a leak otherwise)
    EXPECT_EQ(small.GetCount(), 1u);
    EXPECT_EQ(endpoint.Discovery().FindDevice(0x0A000002), nullptr);
    // The small pool is emptied and the fixture's pool put back before the test ends, since the
    // endpoint outlives this local object and would keep a pointer to it.
    small.Clear(false, true, false);
    endpoint.SetPool(&pool);
}

// The idle text leads the user through the steps: scan while the pool is empty, select while
// nothing is selected, then update.
TEST_F(DiscoveryTest, StatusWhileIdleFollowsPoolAndSelection)
{
    EXPECT_EQ(bxStatusText(endpoint), "Click on Scan to find devices");
    bxUpdateDevice* device = AddDevice(0x0A000001, false);
    EXPECT_EQ(bxStatusText(endpoint), "Select one or more devices to update");
    device->SetSelected(true, false);
    EXPECT_EQ(bxStatusText(endpoint), "Click on update");
}

// A device of a class derived from the device record.
class MarkedDevice : public bxUpdateDevice {};

TEST_F(DiscoveryTest, FindDeviceTakesThePoolsFirstDeviceOfTheAddressWhateverItsClass)
{
    // Comes first in the pool but is no device record, so the lookup has to step over it rather
    // than stop or misread it.
    auto* other = new bxObjectWithProperties;
    auto* derived = new MarkedDevice;
    auto* plain = new bxUpdateDevice;
    derived->SetAddress(0x0A000007);
    plain->SetAddress(0x0A000007);
    // The casts give the three pointers one common type, which a braced list in a range loop
    // needs. The order matters: derived goes in before plain, so it is the one found until it is
    // removed.
    for (bxObjectWithProperties* object : {other, static_cast<bxObjectWithProperties*>(derived),
                                           static_cast<bxObjectWithProperties*>(plain)})
        pool.Add(object, false);
    EXPECT_EQ(endpoint.Discovery().FindDevice(0x0A000007), derived);
    pool.Remove(derived, false, false, true);
    EXPECT_EQ(endpoint.Discovery().FindDevice(0x0A000007), plain);
    EXPECT_EQ(endpoint.Discovery().FindDevice(0x0A000008), nullptr);
    // The object without an address must not pass for a device at address 0.
    EXPECT_EQ(endpoint.Discovery().FindDevice(0), nullptr);
}

TEST_F(DiscoveryTest, EndpointLeavesTheDevicesItListensTo)
{
    // Created on the heap so that it can be deleted in mid-test while the device lives on in the
    // fixture's pool. A handler left registered would be called after its endpoint is gone.
    auto* endpoint2 = new RecordingEndpoint;
    endpoint2->SetPool(&pool);
    const Bytes reply = DeviceReply().Build();
    endpoint2->OnDatagram(reply.data(), reply.size(), 0x0A000009);
    bxUpdateDevice* device = endpoint2->Discovery().FindDevice(0x0A000009);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->HasEventHandler(endpoint2));
    delete endpoint2;
    EXPECT_FALSE(device->HasEventHandler(endpoint2));
}

}  // namespace

namespace {

// With targets set, a scan also asks each address by unicast, spread over the ticks by the pace,
// and repeats the question only to those that stay silent. It runs on past the broadcast rounds
// until the sweep is done.
TEST_F(DiscoveryTest, ASweepAsksEachTargetAddressAtItsPaceAndThenOnlyTheSilentOnes)
{
    bxScanTargets targets;
    wxString error;
    ASSERT_TRUE(targets.Assign({"10.100.0.1-10.100.0.250"}, error)) << error;
    endpoint.Discovery().SetScanTargets(targets);
    endpoint.Discovery().SetSweepPace(1000);  // 100 a tick
    endpoint.Discovery().StartScan();

    // Counts one tick's requests to the target range by host prefix, which leaves out the
    // broadcasts sent in the same ticks.
    auto unicastsAt = [&](int tick) {
        size_t count = 0;
        for (const SentDatagram& sent : endpoint.SentWith(OP_INFO_REQUEST))
            count += sent.tick == tick && sent.host.StartsWith("10.100.") ? 1 : 0;
        return count;
    };
    endpoint.Ticks(4);
    // The first tick is held only to the upper limit, the second to the full 100. The sum over
    // four ticks then shows that all 250 addresses were asked, none twice.
    EXPECT_LE(unicastsAt(1), 100u);
    EXPECT_EQ(unicastsAt(2), 100u);
    EXPECT_EQ(unicastsAt(1) + unicastsAt(2) + unicastsAt(3) + unicastsAt(4), 250u);
    EXPECT_EQ(endpoint.Discovery().GetSweepProgress().asked, 250u);

    // Everyone answers but .7 and .8; a reply from outside the targets does
    // not count for the sweep.
    for (uint32_t host = 1; host <= 250; ++host)
        if (host != 7 && host != 8)
            Deliver(DeviceReply().Build(), 0x0A640000 | host);
    Deliver(DeviceReply().Build(), 0x0A4D0020);
    EXPECT_EQ(endpoint.Discovery().GetSweepProgress().answered, 248u);
    ASSERT_NE(endpoint.Discovery().FindDevice(0x0A640009), nullptr);
    EXPECT_TRUE(endpoint.Discovery().FindDevice(0x0A640009)->IsFoundThroughTarget());
    EXPECT_FALSE(endpoint.Discovery().FindDevice(0x0A4D0020)->IsFoundThroughTarget());

    const size_t before = endpoint.sent.size();
    endpoint.Ticks(40);  // the broadcast rounds end; two more sweep rounds after their waits
    std::vector<wxString> again;
    for (size_t i = before; i < endpoint.sent.size(); ++i)
        if (endpoint.sent[i].host.StartsWith("10.100."))
            again.push_back(endpoint.sent[i].host);
    // Two further rounds, each asking just .7 and .8 in address order. After the last one the
    // sweep gives up on them and the scan ends.
    EXPECT_EQ(again, (std::vector<wxString>{"10.100.0.7", "10.100.0.8", "10.100.0.7", "10.100.0.8"}));
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_FALSE(endpoint.Discovery().GetSweepProgress().active);
}

TEST_F(DiscoveryTest, WithoutTargetsAScanSendsNoUnicastAndEndsAfterItsRounds)
{
    endpoint.Discovery().StartScan();
    // With no sweep to wait for, the scan ends on the eleventh tick. No interfaces are set either,
    // so the limited broadcast address is the only destination.
    endpoint.Ticks(11);
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    for (const SentDatagram& sent : endpoint.sent)
        EXPECT_EQ(sent.host, "255.255.255.255");
}

}  // namespace
