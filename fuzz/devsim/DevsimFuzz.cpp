// Feeds one simulated device (devsim::Device::Handle) with sequences of
// requests. The device lives on from one input to the next, so that connect,
// erase, write and finish meet in every order and a transfer can span inputs.
//
// Input: a control byte, then steps until the input ends.
//   control: bit 0 a fresh device; bit 1 lenient (else strict); bits 2-3 its
//            erase time (0, 30, 300 ms, 0); bits 4-5 its reboot time (0, 100
//            ms, never back, 1 s); bit 6 acknowledgements sent twice.
//   step:    a kind byte, a time byte (the clock moves on by 4 ms per unit),
//            then what the kind takes (see Step). Kind bit 4: sent to the
//            device's own address (else by broadcast); bit 5: names another
//            device (connect, finish) or another identity (identify, set IP).
// The checks: every reply is a well-formed reply; an image never exceeds
// 1 MiB; a strict device answers no finish without a connect before it and
// no write block with a length other than 256 or padding that is not zero.
#include "devsim/Device.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace devsim;

constexpr uint32_t kAddress = 0x0A4D000A;  // 10.77.0.10
constexpr uint16_t kSerial = 1001;
constexpr uint16_t kPlatform = 0x0102;
constexpr int kRequestsPerDevice = 4000;   // then a fresh one, so its records stay small

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    // Past the end: zeros.
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint16_t Word() { return uint16_t(Byte() << 8 | Byte()); }
    uint32_t Long() { return uint32_t(Word()) << 16 | Word(); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

struct State {
    std::unique_ptr<Device> device;
    bool strict = true;
    double nowMs = 0;
    int requests = 0;
    std::mt19937 random{1};
};

State g_State;

void FreshDevice(uint8_t control)
{
    static const int eraseMs[] = {0, 30, 300, 0};
    static const int rebootMs[] = {0, 100, -1, 1000};
    DeviceConfig config;
    config.address = kAddress;
    config.serial = kSerial;
    config.platform = kPlatform;
    config.faults.eraseMs = eraseMs[(control >> 2) & 3];
    config.faults.rebootMs = rebootMs[(control >> 4) & 3];
    if (control & 0x40) {
        for (uint16_t ack : {OP_CONNECT_ACK, OP_ERASE_ACK, OP_WRITE_ACK, OP_FINISH_ACK})
            config.faults.duplicate.insert(ack);
    }
    g_State.strict = !(control & 2);
    g_State.device = std::make_unique<Device>(config, g_State.strict);
    g_State.requests = 0;
}

Bytes Request(uint16_t opcode)
{
    Bytes r = MakeHeader(opcode);
    r.resize(RequestLength(opcode), 0);
    return r;
}

// A write block: number, length and padding mostly as the program sends them, sometimes not.
Bytes WriteBlock(uint8_t kind, Input& in)
{
    Bytes r = Request(OP_WRITE_BLOCK);
    uint8_t shape = in.Byte();
    // Numbers around the image (0..4099) unless the shape asks for any 32-bit number.
    uint32_t number = (shape & 1) ? in.Long() : in.Word() % 4100u;
    for (int i = 0; i < 4; ++i) r[8 + size_t(i)] = uint8_t(number >> (8 * i));
    Put16(r, 12, (shape & 2) ? in.Word() : uint16_t(kBlockSize));
    uint8_t fill = in.Byte();
    for (size_t i = 0; i < kBlockSize; ++i) r[kBlockDataOffset + i] = uint8_t(fill + i * (kind | 1));
    if (shape & 4) r[kBlockPaddingOffset + in.Byte()] = in.Byte() | 1;
    return r;
}

Bytes Step(uint8_t kind, Input& in)
{
    const bool other = kind & 0x20;
    switch (kind & 0x0F) {
    case 0: return Request(OP_INFO_REQUEST);
    case 1:
    case 4: {
        Bytes r = Request((kind & 0x0F) == 1 ? OP_CONNECT : OP_FINISH);
        Put32(r, 8, other ? in.Long() : kAddress);
        return r;
    }
    case 2: {
        Bytes r = Request(OP_ERASE);
        Put32(r, 8, in.Long());
        return r;
    }
    case 3: return WriteBlock(kind, in);
    case 5:
    case 6: {
        Bytes r = Request((kind & 0x0F) == 5 ? OP_IDENTIFY : OP_SET_IP_CONFIG);
        Put16(r, 8, other ? in.Word() : kSerial);
        Put16(r, 10, other ? in.Word() : kPlatform);
        if ((kind & 0x0F) == 5) {
            Put16(r, 12, in.Word());
        } else {
            // Mostly a static address in the device's subnet or dynamic addressing.
            uint8_t host = in.Byte();
            Put32(r, 14, host == 0 ? 0 : (kAddress & 0xFFFFFF00u) | host);
            Put32(r, 18, host == 0 ? 0 : in.Long());
        }
        return r;
    }
    case 7: {
        Bytes r = Request(OP_SET_MAC_SERIAL);
        for (size_t i = 72; i < 78; ++i) r[i] = in.Byte();
        Put16(r, 78, in.Word());
        Put16(r, 80, other ? in.Word() : kPlatform);
        return r;
    }
    case 8: return Request(OP_SCREENSHOT_REQUEST);
    case 9: {  // raw bytes, up to a little more than the longest request
        Bytes r(in.Word() % 600u);
        for (uint8_t& b : r) b = in.Byte();
        return r;
    }
    case 10: {  // a well-formed request with one byte changed, or cut short or made longer
        Bytes r = Step(in.Byte() & 0x3F & ~0x08, in);
        uint16_t where = in.Word();
        if (where & 0x8000) r.resize(where % 600u, 0);
        else if (!r.empty()) r[where % r.size()] ^= in.Byte() | 1;
        return r;
    }
    default: return Bytes();  // only time passes
    }
}

void CheckReplies(const Outcome& out)
{
    for (const Reply& reply : out.replies) {
        FUZZ_CHECK(HasValidHeader(reply.data));
        FUZZ_CHECK(RequestLength(OpcodeOf(reply.data)) == 0);
    }
}

void Handle(const Bytes& request, bool unicast)
{
    Device& device = *g_State.device;
    device.Refresh(g_State.nowMs);
    const Phase before = device.CurrentPhase();
    const size_t flashes = device.Flashes().size();
    Outcome out;
    device.Handle(devsim::Request{request, 0x0A4D0001, kPort, unicast, g_State.nowMs}, g_State.random, out);
    ++g_State.requests;
    CheckReplies(out);

    if (device.Flashes().size() > flashes) {
        const FlashRecord& flash = device.Flashes().back();
        FUZZ_CHECK(flash.size <= kImageCapacity && flash.size % kBlockSize == 0);
        FUZZ_CHECK(flash.blocks + flash.missingBlocks == flash.size / kBlockSize);
    }
    if (!g_State.strict || !RequestProblem(request).empty()) return;
    const uint16_t opcode = OpcodeOf(request);
    if (opcode == OP_FINISH && before == Phase::Idle) FUZZ_CHECK(out.replies.empty());
    if (opcode == OP_WRITE_BLOCK) {
        bool padded = true;
        for (size_t i = kBlockPaddingOffset; i < request.size(); ++i) padded = padded && request[i] == 0;
        if (Get16(request, 12) != kBlockSize || !padded) FUZZ_CHECK(out.replies.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const uint8_t control = in.Byte();
    if (!g_State.device || (control & 1) || g_State.requests > kRequestsPerDevice) FreshDevice(control);
    while (!in.Empty()) {
        const uint8_t kind = in.Byte();
        g_State.nowMs += 4.0 * in.Byte();
        Bytes request = Step(kind, in);
        if (!request.empty()) Handle(request, kind & 0x10);
    }
    const Bytes image = g_State.device->StoredImage();
    FUZZ_CHECK(image.size() <= kImageCapacity && image.size() % kBlockSize == 0);
    return 0;
}
