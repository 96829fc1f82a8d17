// Feeds the update endpoint's datagram handling with arbitrary datagrams of
// 0 to 1536 bytes, as the socket handler would, with a pool of devices as a
// scan leaves it (four listed devices, two of them selected), so that info
// replies create and refresh devices and the answers that wait for a
// command reach their handlers.
//
// Input: byte 0 picks the endpoint's state (bits 0-6) and whether a picture
// of the source's display was asked for first (bit 7); bytes 1-4 are the
// source address; the rest is the datagram. The wait for a MAC/serial answer
// is reached as the program reaches it: by assigning a MAC address and serial
// to the listed device the datagram comes from (or to the first listed one).
// Nothing is sent (Send is replaced) and no dialog opens (the user interface
// cancels every question).
#include "Object/Pool.h"
#include "../FuzzedEndpoint.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/InfoReply.h"
#include "common/protocol/UpdateProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::FuzzedEndpoint;

// The listed devices: 10.77.0.10 to 10.77.0.13.
constexpr uint32_t LISTED[] = {0x0A4D000A, 0x0A4D000B, 0x0A4D000C, 0x0A4D000D};
// Info replies from other addresses add devices; beyond this many the pool
// is emptied, so that one long run does not slow down input by input.
constexpr size_t POOL_LIMIT = 64;

fuzzsupport::SilentUserInterface g_Silent;
std::unique_ptr<bxPool> g_FuzzPool;
std::unique_ptr<FuzzedEndpoint> g_Endpoint;

std::vector<uint8_t> InfoReply(int number)
{
    std::vector<uint8_t> reply(bxInfoReply::FIRMWARE_OFFSET + 8, 0);
    bxProtocol::PutHeader(reply.data(), bxProtocol::OP_INFO_REPLY);
    const std::string name = "Listed " + std::to_string(number);
    std::memcpy(&reply[bxInfoReply::NAME_OFFSET], name.data(), name.size());
    bxProtocol::PutBigEndian16(&reply[bxInfoReply::SERIAL_OFFSET], uint16_t(100 + number));
    bxProtocol::PutBigEndian16(&reply[bxInfoReply::PLATFORM_OFFSET], 0x0102);
    std::memcpy(&reply[bxInfoReply::FIRMWARE_OFFSET], "\x55\xAA" "1.0", 5);
    return reply;
}

// Lists the devices that are missing (all of them after a MAC/serial
// success has emptied the pool), while the endpoint is idle.
void ListDevices()
{
    if (g_FuzzPool->GetCount() > POOL_LIMIT)
        g_FuzzPool->Clear(true, true, true);
    for (int i = 0; i < int(std::size(LISTED)); ++i) {
        if (g_Endpoint->Discovery().FindDevice(LISTED[i]))
            continue;
        const std::vector<uint8_t> reply = InfoReply(i);
        g_Endpoint->OnDatagram(reply.data(), reply.size(), LISTED[i]);
        if (bxUpdateDevice* device = g_Endpoint->Discovery().FindDevice(LISTED[i]))
            device->SetSelected(i % 2 == 0, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_Endpoint) {
        bxSetUserInterface(&g_Silent);
        g_FuzzPool = std::make_unique<bxPool>(1000);
        g_Endpoint = std::make_unique<FuzzedEndpoint>();
        g_Endpoint->SetPool(g_FuzzPool.get());
        // The devices the replies added are the pool's to delete, before the leak check.
        std::atexit([] { g_FuzzPool->Clear(true, true, true); });
    }
    if (size < 5)
        return 0;
    const uint32_t source = (uint32_t(data[1]) << 24) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 8) | data[4];

    g_Endpoint->SetState(ST_IDLE);
    ListDevices();
    bxUpdateDevice* device = g_Endpoint->Discovery().FindDevice(source);
    g_Endpoint->Enter(fuzzsupport::StateFor(data[0] & 0x7F), device ? device : g_Endpoint->Discovery().FindDevice(LISTED[0]));
    if (data[0] & 0x80)
        g_Endpoint->Commands().RequestScreenshot(source);

    // An exact-size copy, so the sanitizer sees any read past the datagram.
    const size_t length = std::min(size - 5, bxProtocol::MAX_DATAGRAM_SIZE);
    std::unique_ptr<uint8_t[]> datagram(new uint8_t[length]);
    if (length)
        std::memcpy(datagram.get(), data + 5, length);
    g_Endpoint->OnDatagram(datagram.get(), length, source);
    g_Endpoint->Settle();
    return 0;
}
