// The first input byte chooses what is fed and, for the endpoint, its state;
// the rest is one datagram of up to 1536 bytes, copied to a buffer of its
// exact size so that the sanitizer sees any read past its end.
//   mode 0: the info reply's fields and texts
//   mode 1: the screenshot reply's BMP file, checked for its own sizes
//   mode 2: the endpoint with a pool, an image and a device being updated
//           (or waiting for its MAC/serial answer); the datagram comes from
//           that device or from another address
#include "Object/Pool.h"
#include "../FuzzedEndpoint.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/InfoReply.h"
#include "common/protocol/ScreenshotBitmap.h"
#include "common/protocol/UpdateProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t DEVICE = 0x0A4D000A;

using fuzzsupport::FuzzedEndpoint;

fuzzsupport::SilentUserInterface g_Silent;
std::unique_ptr<bxPool> g_FuzzPool;
std::unique_ptr<FuzzedEndpoint> g_Endpoint;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FeedInfoReply(const bxReceivedDatagram& datagram)
{
    const bxInfoReply reply = bxInfoReply::Parse(datagram);
    Check(reply.name.size() <= bxInfoReply::NAME_WIDTH);
    Check(reply.NameText().length() == reply.name.size());  // every byte a character
    const wxString firmware = reply.FirmwareText();
    Check(firmware.length() <= reply.firmware.size() || firmware == "No firmware");
    Check(reply.MacText().length() == 17);
}

void FeedScreenshot(const bxReceivedDatagram& datagram)
{
    const std::vector<uint8_t> file = bxScreenshotBitmap::FromReply(datagram);
    if (file.empty())
        return;
    const unsigned width = datagram.BigEndian16(bxScreenshotBitmap::WIDTH_OFFSET);
    const unsigned height = datagram.BigEndian16(bxScreenshotBitmap::HEIGHT_OFFSET);
    Check(bxScreenshotBitmap::Fits(width, height));
    Check(file.size() == bxScreenshotBitmap::HEADER_SIZE + bxScreenshotBitmap::RowSize(width) * height);
}

// An endpoint that is updating a device, with an image loaded, so that every
// reply has something to act on.
void SetUpEndpoint()
{
    bxSetUserInterface(&g_Silent);
    g_FuzzPool = std::make_unique<bxPool>(200);
    g_Endpoint = std::make_unique<FuzzedEndpoint>();
    g_Endpoint->SetPool(g_FuzzPool.get());
    // The devices the replies added are the pool's to delete, before the leak check.
    static bool clearAtExit = std::atexit([] { g_FuzzPool->Clear(true, true, true); }) == 0;
    (void)clearAtExit;
}

void FeedEndpoint(uint8_t control, const bxReceivedDatagram& datagram)
{
    if (!g_Endpoint)
        SetUpEndpoint();
    if (g_FuzzPool->GetCount() > 150)
        g_FuzzPool->Clear(true, true, true);
    if (!g_Endpoint->Discovery().FindDevice(DEVICE)) {
        std::vector<uint8_t> reply(60, 0);
        bxProtocol::PutHeader(reply.data(), bxProtocol::OP_INFO_REPLY);
        g_Endpoint->SetState(ST_IDLE);
        g_Endpoint->OnDatagram(reply.data(), reply.size(), DEVICE);
        if (bxUpdateDevice* device = g_Endpoint->Discovery().FindDevice(DEVICE))
            device->SetSelected(true, false);
    }
    g_Endpoint->Commands().RequestScreenshot(DEVICE);
    g_Endpoint->Enter(fuzzsupport::StateFor(control >> 2), g_Endpoint->Discovery().FindDevice(DEVICE));
    const uint32_t source = (control & 0x80) ? DEVICE : 0x0A4D0000u + (control & 0x03);
    g_Endpoint->OnDatagram(datagram.GetData(), datagram.GetLength(), source);
    g_Endpoint->Settle();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    const size_t length = std::min(size - 1, bxProtocol::MAX_DATAGRAM_SIZE);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
    if (length)
        std::memcpy(copy.get(), data + 1, length);
    const bxReceivedDatagram datagram(copy.get(), length, DEVICE);
    switch (control % 3) {
    case 0:
        FeedInfoReply(datagram);
        break;
    case 1:
        FeedScreenshot(datagram);
        break;
    default:
        FeedEndpoint(control, datagram);
        break;
    }
    return 0;
}
