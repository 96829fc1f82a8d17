// Feeds the update endpoint's datagram handling with arbitrary datagrams of
// 0 to 1536 bytes, as the socket handler would: the first input byte picks
// the endpoint's state and the next four the source address, the rest is the
// datagram. Nothing is sent (Send is replaced) and no dialog opens (the user
// interface cancels every question).
#include "common/UpdateProtocol.h"
#include "common/UpdateSocket.h"
#include "common/UserInterface.h"
#include "../FuzzedEndpoint.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using fuzzsupport::FuzzedEndpoint;

fuzzsupport::SilentUserInterface g_Silent;
std::unique_ptr<FuzzedEndpoint> g_Endpoint;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!g_Endpoint) {
        bxSetUserInterface(&g_Silent);
        g_Endpoint = std::make_unique<FuzzedEndpoint>();
    }
    if (size < 5)
        return 0;
    g_Endpoint->SetState(fuzzsupport::StateFor(data[0]));
    const uint32_t source = (uint32_t(data[1]) << 24) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 8) | data[4];
    // An exact-size copy, so the sanitizer sees any read past the datagram.
    const size_t length = std::min(size - 5, bxProtocol::MAX_DATAGRAM_SIZE);
    std::unique_ptr<uint8_t[]> datagram(new uint8_t[length]);
    if (length)
        std::memcpy(datagram.get(), data + 5, length);
    g_Endpoint->OnDatagram(datagram.get(), length, source);
    g_Endpoint->Tick();
    return 0;
}
