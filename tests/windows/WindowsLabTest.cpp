// The Windows build in the lab, against the native device simulator.
//
// tests/windows/run builds a lab with two host interfaces and three simulated
// devices and runs this program under Wine, with its wineserver in the lab's
// host namespace, so that the program's sockets and adapters are the lab's.
// It names the lab in the environment:
//   NFU_LAB_ADAPTERS  the host's interfaces as address/mask, comma-separated
//   NFU_LAB_DEVICES   the devices' addresses, comma-separated
// Checked here: the adapter query (GetAdaptersInfo, which needs its second
// call as soon as there are two adapters) and the endpoint on the Windows
// socket layer: a scan finds the devices, and one of them is flashed with an
// image made here. The line "flashed <address> crc32=<checksum>" lets the
// harness compare the checksum with the one in the simulator's log.
#include "Network/AdapterList.h"
#include "Object/Pool.h"
#include "app/FirmwareChoice.h"
#include "app/StatusText.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/UpdateProtocol.h"
#include "devsim/Crc32.h"
#include "support/TestImage.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <cstdio>
#include <vector>

namespace {

std::vector<wxString> FromEnvironment(const char* name)
{
    wxString value;
    wxGetEnv(name, &value);
    std::vector<wxString> items;
    for (const wxString& item : wxSplit(value, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

// The value's bytes from the least to the most significant, as dotted text.
wxString LowToHighDotted(uint32_t value)
{
    return wxString::Format("%u.%u.%u.%u", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
}

TEST(WindowsAdapterTest, ListsTheLabInterfacesWithAddressAndMask)
{
    const std::vector<wxString> expected = FromEnvironment("NFU_LAB_ADAPTERS");
    ASSERT_GE(expected.size(), 2u) << "NFU_LAB_ADAPTERS must name the lab's interfaces (tests/windows/run does)";

    wxArrayString descriptions;
    uint32_t addresses[10];
    uint32_t masks[10];
    GetAdapterList(descriptions, addresses, 10, masks);
    ASSERT_EQ(descriptions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_FALSE(descriptions[i].empty());
        EXPECT_EQ(LowToHighDotted(addresses[i]) + "/" + LowToHighDotted(masks[i]), expected[i]);
    }
    EXPECT_EQ(addresses[expected.size()], 0u);

    // The capacity: the first adapter alone, the rest of the arrays zeroed.
    addresses[1] = masks[1] = 0xABABABAB;
    GetAdapterList(descriptions, addresses, 1, nullptr);
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(LowToHighDotted(addresses[0]) + "/" + LowToHighDotted(masks[0]), expected[0]);
    EXPECT_EQ(addresses[1], 0xABABABABu);  // beyond the capacity: untouched
}

// Answers the file dialog with the image and records every message.
class LabUserInterface : public bxUserInterface {
public:
    LabUserInterface() { bxSetUserInterface(this); }
    ~LabUserInterface() override { bxSetUserInterface(nullptr); }

    // The update runs as asked.
    bool ConfirmUpdate(const wxString&, wxWindow*) override { return true; }
    int ShowMessage(const wxString& text, const wxString& caption, long, wxWindow*) override
    {
        messages.push_back(caption + ": " + text);
        return wxOK;
    }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return file;
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }

    wxString file;
    std::vector<wxString> messages;
};

TEST(WindowsEndpointTest, FindsTheDevicesAndFlashesOne)
{
    const std::vector<wxString> devices = FromEnvironment("NFU_LAB_DEVICES");
    ASSERT_EQ(devices.size(), 3u) << "NFU_LAB_DEVICES must name the lab's three devices (tests/windows/run does)";

    LabUserInterface ui;
    bxPool pool(1000);
    bxUpdateSocket endpoint;
    ASSERT_TRUE(endpoint.HasSocket()) << (ui.messages.empty() ? wxString() : ui.messages[0]);
    endpoint.SetPool(&pool);

    endpoint.Discovery().StartScan();
    ASSERT_TRUE(nfutest::RunEventLoopUntil([&] { return endpoint.GetState() == ST_IDLE; }, 10000));
    // Late replies: until every device is listed.
    nfutest::RunEventLoopUntil([&] { return pool.GetCount() >= devices.size(); }, 5000);
    ASSERT_EQ(pool.GetCount(), devices.size());
    for (const wxString& address : devices) {
        SCOPED_TRACE(address);
        bxUpdateDevice* device = nullptr;
        for (bxObjectWithProperties* object : pool.GetObjects())
            if (static_cast<bxUpdateDevice*>(object)->GetAddressText() == address)
                device = static_cast<bxUpdateDevice*>(object);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->IsReachable());
    }

    // The second device gets a new image of a little over 20 blocks.
    bxUpdateDevice* target = nullptr;
    for (bxObjectWithProperties* object : pool.GetObjects())
        if (static_cast<bxUpdateDevice*>(object)->GetAddressText() == devices[1])
            target = static_cast<bxUpdateDevice*>(object);
    ASSERT_NE(target, nullptr);
    std::vector<uint8_t> image = nfutest::MakeImage(5000, target->GetPlatform());
    ui.file = wxFileName(wxFileName::GetTempDir(), wxString::Format("nfu-lab-%lu.dfu", wxGetProcessId()))
                  .GetFullPath();
    {
        wxFFile file(ui.file, "wb");
        ASSERT_TRUE(file.IsOpened());
        ASSERT_EQ(file.Write(image.data(), image.size()), image.size());
    }
    target->SetSelected(true, false);
    ASSERT_TRUE(bxFirmwareChoice(endpoint, nullptr).ChooseAndStart());
    const bool done = nfutest::RunEventLoopUntil([&] { return endpoint.GetState() == ST_IDLE; }, 120000);
    wxRemoveFile(ui.file);
    ASSERT_TRUE(done) << "still " << bxStatusText(endpoint);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];

    // What the device holds: the image padded with zeros to whole blocks.
    image.resize((image.size() + 255) / 256 * 256, 0);
    const uint32_t checksum = devsim::Crc32(image.data(), image.size());
    std::printf("flashed %s crc32=%08X\n", static_cast<const char*>(devices[1].utf8_str()), checksum);
    std::fflush(stdout);
    EXPECT_EQ(target->GetFirmware(), wxString::Format("CRC %08X", checksum));
    EXPECT_FALSE(target->IsSelected());
}

}  // namespace
