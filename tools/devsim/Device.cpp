/*
 * Plays the device side of the update protocol as a state machine driven by the caller's clock. A
 * request passes the fault checks in Handle, then a handler for its opcode changes the state and
 * puts replies, log events and wakeups into the Outcome. An update runs connect, erase, write
 * blocks, finish and reboot, with m_Phase deciding what is accepted. Nothing here runs on a timer:
 * erasing and rebooting end when a later call finds their time passed, and held-back items need
 * the caller to call Wake with their token.
 */
#include "devsim/Device.h"

#include "devsim/Crc32.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace devsim {

namespace {

// The name fills bytes 8 to 25 of the info reply, right up to the MAC at 26.
constexpr size_t kNameSize = 18;
constexpr size_t kFirmwareOffset = 56;
constexpr size_t kGatewayOffset = 182;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Text beyond 511 characters is cut off by vsnprintf, not overrun.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool Roll(double probability, std::mt19937& random)
{
    // The certain cases draw nothing from the generator, so a fault that is switched off does not
    // shift the random sequence of a seeded run.
    if (probability <= 0) return false;
    if (probability >= 1) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
}

double LossOf(const Faults& faults, uint16_t opcode)
{
    auto it = faults.loss.find(CanonicalOpcode(opcode));
    return it == faults.loss.end() ? 0.0 : it->second;
}

// The prefix length of a contiguous mask, or -1.
int PrefixOf(uint32_t mask)
{
    int prefix = 0;
    while (prefix < 32 && (mask & (0x80000000u >> prefix))) ++prefix;
    // The test for 32 must come first, because shifting a 32-bit value by 32 is undefined.
    return (prefix == 32 || (mask << prefix) == 0) ? prefix : -1;
}

}  // namespace

Device::Device(const DeviceConfig& config, bool strict) : m_Config(config), m_Strict(strict) {}

void Device::Refresh(double nowMs)
{
    // A negative rebootMs means the device never comes back. The firmware chosen by OnFinish
    // becomes visible in the configuration only when the reboot ends.
    if (m_Phase != Phase::Rebooting || m_Config.faults.rebootMs < 0 || nowMs < m_RebootDoneMs) return;
    m_Phase = Phase::Idle;
    m_Config.firmware = m_FirmwareAfterReboot;
    m_Config.hasFirmware = m_FirmwareAfterRebootPresent;
}

// The order of the checks matters. Time is brought up to date first, so a device whose reboot has
// just ended hears this request. The deliberate first-copy loss comes before the random one, so it
// is used up by the first copy to arrive, even while the device is rebooting.
void Device::Handle(const Request& r, std::mt19937& random, Outcome& out)
{
    Refresh(r.nowMs);
    std::string problem = RequestProblem(r.data);
    if (!problem.empty()) {
        out.events.push_back("dropped: " + problem);
        return;
    }
    uint16_t opcode = OpcodeOf(r.data);
    if (m_Config.faults.silent.count(CanonicalOpcode(opcode))) {
        out.events.push_back("silent to " + OpcodeName(opcode));
        return;
    }
    if (LosesFirstCopy(r, out)) return;
    if (Roll(LossOf(m_Config.faults, opcode), random)) {
        out.events.push_back("lost " + OpcodeName(opcode) + " on arrival");
        return;
    }
    if (m_Phase == Phase::Rebooting) {
        out.events.push_back("offline (rebooting): " + OpcodeName(opcode) + " not heard");
        return;
    }
    // Counted only here, so an erase lost or unheard above is not taken for the first or second
    // copy.
    if (opcode == OP_ERASE && HoldsErase(r, out)) return;
    switch (opcode) {
    case OP_INFO_REQUEST: OnInfoRequest(r, random, out); break;
    case OP_CONNECT: OnConnect(r, random, out); break;
    case OP_ERASE: OnErase(r, random, out); break;
    case OP_WRITE_BLOCK: OnWriteBlock(r, random, out); break;
    case OP_FINISH: OnFinish(r, random, out); break;
    case OP_IDENTIFY: OnIdentify(r, out); break;
    case OP_SET_IP_CONFIG: OnSetIpConfig(r, out); break;
    case OP_SET_MAC_SERIAL: OnSetMacSerial(r, random, out); break;
    case OP_SCREENSHOT_REQUEST: OnScreenshot(r, random, out); break;
    default: break;
    }
}

// An opcode's own delay replaces the general one, while the two jitters add up. OnErase passes the
// erase time as the extra delay: 2000 ms of erasing and a delay of 5 ms make 2005 ms before
// jitter. OnWriteBlock uses the returned time to place a late acknowledgement after this reply.
double Device::Answer(uint16_t opcode, Bytes reply, double extraDelayMs, std::mt19937& random, Outcome& out) const
{
    const Faults& f = m_Config.faults;
    auto delay = f.opcodeDelayMs.find(CanonicalOpcode(opcode));
    double ms = extraDelayMs + (delay != f.opcodeDelayMs.end() ? delay->second : f.delayMs);
    if (Roll(LossOf(f, opcode), random)) {
        out.events.push_back("lost " + OpcodeName(opcode) + " before sending");
        return ms;
    }
    if (f.jitterMs > 0) ms += std::uniform_real_distribution<double>(0.0, f.jitterMs)(random);
    auto jitter = f.opcodeJitterMs.find(CanonicalOpcode(opcode));
    if (jitter != f.opcodeJitterMs.end() && jitter->second > 0)
        ms += std::uniform_real_distribution<double>(0.0, jitter->second)(random);
    // Jitter is drawn once, before this point, so both copies carry the same delay.
    int copies = f.duplicate.count(CanonicalOpcode(opcode)) ? 2 : 1;
    for (int i = 0; i < copies; ++i) out.replies.push_back({reply, ms});
    return ms;
}

// A reply whose time is already set (a late acknowledgement): it may still be lost or sent twice.
void Device::Send(uint16_t opcode, const Bytes& reply, double delayMs, std::mt19937& random, Outcome& out) const
{
    const Faults& f = m_Config.faults;
    if (Roll(LossOf(f, opcode), random)) {
        out.events.push_back("lost " + OpcodeName(opcode) + " before sending");
        return;
    }
    int copies = f.duplicate.count(CanonicalOpcode(opcode)) ? 2 : 1;
    for (int i = 0; i < copies; ++i) out.replies.push_back({reply, delayMs});
}

// The first copy of a chosen block after an erase, or the first finish after a connect.
bool Device::LosesFirstCopy(const Request& r, Outcome& out)
{
    const Faults& f = m_Config.faults;
    uint16_t opcode = OpcodeOf(r.data);
    // OnConnect arms this flag again, so each accepted connect allows one more finish to be lost.
    if (opcode == OP_FINISH && f.loseFirstFinish && m_FinishToLose) {
        m_FinishToLose = false;
        out.events.push_back("lost the first finish after the connect on arrival");
        return true;
    }
    if (opcode != OP_WRITE_BLOCK || f.loseFirst.empty()) return false;
    uint32_t number = Get32LittleEndian(r.data, 8);
    // The insert succeeds just once per block number, so the resend gets through. The set is
    // emptied by the next accepted erase, after which a first copy is lost again.
    if (!f.loseFirst.count(number) || !m_FirstCopyLost.insert(number).second) return false;
    out.events.push_back(Format("lost the first copy of block %u on arrival", number));
    return true;
}

// The second erase copy after a connect, when it is to reach the device late: Wake handles it.
bool Device::HoldsErase(const Request& r, Outcome& out)
{
    // Counts even when the fault is off, and starts again at each accepted connect. Only copy 2 is
    // held; copy 3 is handled at once, possibly before the held one.
    int copy = ++m_ErasesSinceConnect;
    int ms = m_Config.faults.eraseLateMs;
    if (ms <= 0 || copy != 2) return false;
    // Both held maps draw tokens from this one counter, so a token can belong to only one of them
    // and Wake can search them in turn.
    uint64_t token = m_NextToken++;
    // The request refers to its datagram by reference, so the bytes are copied to outlast this
    // call.
    m_HeldErases[token] = HeldErase{r.data, r.source, r.sourcePort, r.unicast};
    out.wakeups.push_back({double(ms), token});
    out.events.push_back(Format("held the second erase copy for %d ms", ms));
    return true;
}

void Device::Wake(uint64_t token, double nowMs, std::mt19937& random, Outcome& out)
{
    Refresh(nowMs);
    // If a resend has already released the acknowledgement, OnWriteBlock has removed it from the
    // map. The wakeup then matches nothing and has no effect.
    auto ack = m_HeldAcks.find(token);
    if (ack != m_HeldAcks.end()) {
        out.events.push_back(Format("released the late acknowledgement of block %u: no further copy in %d ms",
                                    ack->second.block, Faults::kLateAckReleaseMs));
        m_HeldAcks.erase(ack);
        Send(m_Config.writeAck, MakeHeader(m_Config.writeAck), 0, random, out);
        return;
    }
    auto erase = m_HeldErases.find(token);
    if (erase == m_HeldErases.end()) return;
    // Moved out before the map entry is destroyed, because the Request built below refers to these
    // bytes.
    HeldErase held = std::move(erase->second);
    m_HeldErases.erase(erase);
    if (m_Phase == Phase::Rebooting) {
        out.events.push_back("offline (rebooting): the held erase not heard");
        return;
    }
    // Goes straight to OnErase, as the loss and hold checks were passed on arrival. The erase time
    // counts from the wakeup, not from when the datagram came in.
    OnErase(Request{held.data, held.source, held.sourcePort, held.unicast, nowMs}, random, out);
}

Bytes Device::InfoReply(bool unicast) const
{
    Bytes reply = MakeHeader(OP_INFO_REPLY);
    // The zero fill pads a short name and the bytes between fields that are not set below. A name
    // of 18 or more characters is cut to 18 and has no terminator.
    reply.resize(kFirmwareOffset, 0);
    std::copy_n(m_Config.name.begin(), std::min(m_Config.name.size(), kNameSize), reply.begin() + 8);
    std::copy(m_Config.mac.begin(), m_Config.mac.end(), reply.begin() + 26);
    Put16(reply, 32, m_Config.serial);
    Put32(reply, 40, m_Config.staticAddress);
    Put32(reply, 44, m_Config.staticMask);
    int wrong = m_Config.faults.wrongPlatform;
    // Only a unicast query gets the wrong platform; a broadcast one still shows the real value. A
    // negative setting turns the fault off.
    Put16(reply, 48, unicast && wrong >= 0 ? uint16_t(wrong) : m_Config.platform);

    Bytes text;
    // A device without firmware reports a single 0xFF byte in place of the text.
    if (!m_Config.hasFirmware) {
        text.push_back(0xFF);
    } else {
        if (m_Config.firmwarePrefix) text = {0x55, 0xAA};
        text.insert(text.end(), m_Config.firmware.begin(), m_Config.firmware.end());
    }
    // The text and its NUL end before the gateway field.
    text.resize(std::min(text.size(), kGatewayOffset - kFirmwareOffset - 1));
    // The limit is 182 - 56 - 1 = 125 bytes, prefix included, so the NUL falls at byte 181 at the
    // latest.
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0);
    // Without a gateway the reply ends at the NUL, so its length varies: the text "1.0" without a
    // prefix gives 56 + 3 + 1 = 60 bytes.
    if (m_Config.gateway != 0) {
        reply.resize(kGatewayOffset, 0);
        Put32(reply, kGatewayOffset, m_Config.gateway);
    }
    return reply;
}

void Device::OnInfoRequest(const Request& r, std::mt19937& random, Outcome& out)
{
    Answer(OP_INFO_REPLY, InfoReply(r.unicast), 0, random, out);
}

// Connect and finish carry the target's address; a device acts only on its own.
bool Device::NamesMe(const Request& r, Outcome& out, const char* what) const
{
    uint32_t named = Get32(r.data, 8);
    if (named == m_Config.address) return true;
    out.events.push_back(Format("ignored %s: it names %s", what, Dotted(named).c_str()));
    return false;
}

void Device::OnConnect(const Request& r, std::mt19937& random, Outcome& out)
{
    if (!NamesMe(r, out, "connect")) return;
    m_ErasesSinceConnect = 0;
    m_FinishToLose = true;
    // Only a connect from Idle starts a new session. One repeated during or after an erase is
    // acknowledged but keeps the phase, the counters and the stored blocks, so a late duplicate
    // does not spoil a running update. Blocks from an earlier session also stay until the next
    // erase.
    if (m_Phase == Phase::Idle) {
        m_ErasedInSession = false;
        m_Writes = 0;
        m_StrayBlocks = 0;
    }
    if (m_Phase == Phase::Idle || m_Phase == Phase::Connected) m_Phase = Phase::Connected;
    Answer(OP_CONNECT_ACK, MakeHeader(OP_CONNECT_ACK), 0, random, out);
}

void Device::OnErase(const Request& r, std::mt19937& random, Outcome& out)
{
    if (m_Phase == Phase::Idle) {
        out.events.push_back("ignored erase: not connected");
        return;
    }
    // A repeat during the erase gets no second acknowledgement. One that arrives after the erase
    // time starts over and discards the blocks written since.
    if (m_Phase == Phase::Erasing && r.nowMs < m_EraseDoneMs) {
        out.events.push_back("ignored erase: still erasing");
        return;
    }
    m_EraseWord = Get32(r.data, 8);
    m_Blocks.clear();
    m_Writes = 0;
    m_StrayBlocks = 0;
    m_ErasedInSession = true;
    // Held acknowledgements stay in their map across an erase; the new count keeps OnWriteBlock
    // from matching them to blocks written after it.
    ++m_EraseCount;
    m_CopiesTaken.clear();
    m_FirstCopyLost.clear();
    m_Phase = Phase::Erasing;
    m_EraseDoneMs = r.nowMs + m_Config.faults.eraseMs;
    out.events.push_back(Format("erase word %08X, %d ms", m_EraseWord, m_Config.faults.eraseMs));
    // The erase time is passed as extra delay, so the acknowledgement goes out when erasing is
    // done and not when it begins.
    Answer(m_Config.eraseAck, MakeHeader(m_Config.eraseAck), m_Config.faults.eraseMs, random, out);
}

// Whether a write block may be stored; a dropped one gets no acknowledgement.
bool Device::TakesBlock(const Request& r, uint32_t number, Outcome& out)
{
    // Trusting the number would place the data anywhere: 1 MiB ends with block 4097.
    if (number < kFirstBlock || number > kLastBlock) {
        ++m_StrayBlocks;
        out.events.push_back(Format("dropped write of block %u: outside %u..%u", number, kFirstBlock, kLastBlock));
        return false;
    }
    uint16_t length = Get16(r.data, 12);
    // A block of length 100 is dropped in strict mode. In lenient mode its 100 bytes are stored,
    // and Assemble leaves the rest of the block zero.
    if (m_Strict ? length != kBlockSize : length > kBlockSize) {
        out.events.push_back(Format("dropped write of block %u: length %u", number, length));
        return false;
    }
    if (m_Strict && std::any_of(r.data.begin() + kBlockPaddingOffset, r.data.end(), [](uint8_t b) { return b != 0; })) {
        out.events.push_back(Format("dropped write of block %u: padding not zero", number));
        return false;
    }
    return true;
}

void Device::OnWriteBlock(const Request& r, std::mt19937& random, Outcome& out)
{
    // The end of the erase is noticed here, by the first write at or after m_EraseDoneMs; an
    // earlier write is ignored without a reply.
    if (m_Phase == Phase::Erasing && r.nowMs >= m_EraseDoneMs) m_Phase = Phase::Erased;
    if (m_Phase != Phase::Erased) {
        out.events.push_back(m_Phase == Phase::Erasing ? "ignored write: still erasing" : "ignored write: not erased");
        return;
    }
    // The block number is little-endian, unlike the address and erase word, which are read with
    // Get32.
    uint32_t number = Get32LittleEndian(r.data, 8);
    if (!TakesBlock(r, number, out)) return;
    auto data = r.data.begin() + kBlockDataOffset;
    // A repeated block replaces the earlier data, so resends are harmless to the image but still
    // raise m_Writes.
    m_Blocks[number] = Bytes(data, data + Get16(r.data, 12));
    ++m_Writes;
    const Faults& f = m_Config.faults;
    uint32_t copy = ++m_CopiesTaken[number];
    // The data is already stored; only the acknowledgement waits. It leaves after the next copy of
    // this block or, if none comes, through Wake after kLateAckReleaseMs.
    if (copy == 1 && f.lateAck.count(number)) {
        uint64_t token = m_NextToken++;
        m_HeldAcks[token] = HeldAck{number, m_EraseCount};
        out.wakeups.push_back({double(Faults::kLateAckReleaseMs), token});
        out.events.push_back(Format("held the acknowledgement of block %u, copy 1", number));
        return;
    }
    // The late acknowledgement is timed from this one: if this leaves after 5 ms and lateAckMs is
    // 20, the other follows at 25 ms. The sender thus gets a second acknowledgement when it may
    // already be waiting for that of another block.
    double ms = Answer(m_Config.writeAck, MakeHeader(m_Config.writeAck), 0, random, out);
    // A copy held back for this block (since the same erase) leaves after this one's acknowledgement.
    for (auto held = m_HeldAcks.begin(); held != m_HeldAcks.end();) {
        if (held->second.block != number || held->second.erase != m_EraseCount) {
            ++held;
            continue;
        }
        out.events.push_back(Format("released the late acknowledgement of block %u, %d ms after that of copy %u",
                                    number, f.lateAckMs, copy));
        Send(m_Config.writeAck, MakeHeader(m_Config.writeAck), ms + f.lateAckMs, random, out);
        held = m_HeldAcks.erase(held);
    }
}

// Builds the image from the stored blocks without changing the device, so it can be called in any
// phase. A null image pointer means that only the record is wanted.
FlashRecord Device::Assemble(Bytes* image) const
{
    FlashRecord record;
    record.eraseWord = m_EraseWord;
    record.writes = m_Writes;
    record.strayBlocks = m_StrayBlocks;
    // Only blocks 2..4097 are ever stored; the bounds are kept here too, so the image stays within 1 MiB.
    auto inImage = [](uint32_t number) { return number >= kFirstBlock && number <= kLastBlock; };
    // Starts one below the first block, so that with nothing stored the size and the missing count
    // both come out as 0.
    uint32_t highest = kFirstBlock - 1;
    for (const auto& [number, data] : m_Blocks) {
        if (!inImage(number)) continue;
        ++record.blocks;
        highest = std::max(highest, number);
    }
    // Blocks 2, 3 and 5 give a highest number of 5, hence 4 * 256 = 1024 bytes and 4 - 3 = 1
    // missing block.
    record.size = (highest - (kFirstBlock - 1)) * uint32_t(kBlockSize);
    record.missingBlocks = (highest - (kFirstBlock - 1)) - record.blocks;
    // Zero-filled first, so missing blocks and the tails of short ones read as zeros and count in
    // the CRC.
    Bytes assembled(record.size, 0);
    for (const auto& [number, data] : m_Blocks) {
        if (!inImage(number)) continue;
        std::copy_n(data.begin(), std::min(data.size(), kBlockSize),
                    assembled.begin() + (number - kFirstBlock) * kBlockSize);
    }
    record.crc32 = Crc32(assembled.data(), assembled.size());
    record.imagePlatform = Get16(assembled, 30);
    // Must come after the CRC and platform are read, since the move gives the bytes away.
    if (image) *image = std::move(assembled);
    return record;
}

Bytes Device::StoredImage() const
{
    Bytes image;
    Assemble(&image);
    return image;
}

void Device::OnFinish(const Request& r, std::mt19937& random, Outcome& out)
{
    if (!NamesMe(r, out, "finish")) return;
    if (m_Phase == Phase::Idle) {
        // No connect before it, e.g. a finish repeated after the device is back (its acknowledgement
        // was lost): a real device ignores it; the lenient one acknowledges it again.
        if (m_Strict) {
            out.events.push_back("ignored finish: not connected");
            return;
        }
        // Only acknowledges: no flash is recorded and no reboot starts, so a repeated finish does
        // not count as a second update.
        Answer(OP_FINISH_ACK, MakeHeader(OP_FINISH_ACK), 0, random, out);
        return;
    }
    FlashRecord record = Assemble(nullptr);
    record.timeMs = r.nowMs;
    m_FirmwareAfterRebootPresent = true;
    // The flag is tested before the block count because blocks of an earlier session may still be
    // stored. Without an erase in this session, the device comes back with the firmware it had.
    if (!m_ErasedInSession) {
        record.newFirmware = m_Config.hasFirmware ? m_Config.firmware : std::string();
        m_FirmwareAfterRebootPresent = m_Config.hasFirmware;
    } else if (record.blocks == 0) {
        m_FirmwareAfterRebootPresent = false;  // erased and nothing written
    } else {
        // With no next firmware configured, the new text is derived from the image, so different
        // images can be told apart after the reboot.
        record.newFirmware = !m_Config.nextFirmware.empty() ? m_Config.nextFirmware : Format("CRC %08X", record.crc32);
        if (m_Config.faults.noFirmwareAfter) {
            m_FirmwareAfterRebootPresent = false;
            record.newFirmware.clear();
            out.events.push_back("the update leaves no firmware (no-firmware-after)");
        }
    }
    // Kept apart from the configuration until Refresh ends the reboot.
    m_FirmwareAfterReboot = record.newFirmware;
    out.events.push_back(Format("finish: blocks=%u size=%u crc32=%08X missing=%u stray=%u writes=%u platform=0x%04X "
                                "erase-word=%08X; rebooting for %d ms into \"%s\"",
                                record.blocks, record.size, record.crc32, record.missingBlocks, record.strayBlocks,
                                record.writes, record.imagePlatform, record.eraseWord, m_Config.faults.rebootMs,
                                record.newFirmware.c_str()));
    m_Flashes.push_back(record);
    Answer(OP_FINISH_ACK, MakeHeader(OP_FINISH_ACK), 0, random, out);
    m_Phase = Phase::Rebooting;
    // Counted from the arrival of the finish, whatever delay its acknowledgement gets. A negative
    // rebootMs is clamped here, but Refresh still treats it as never returning.
    m_RebootDoneMs = r.nowMs + std::max(0, m_Config.faults.rebootMs);
}

// Identify and set-IP select their target by serial and platform instead of address. A device that
// does not match returns without an event, and neither command is answered even on a match.
bool Device::MatchesIdentity(const Request& r) const
{
    return Get16(r.data, 8) == m_Config.serial && Get16(r.data, 10) == m_Config.platform;
}

void Device::OnIdentify(const Request& r, Outcome& out)
{
    if (!MatchesIdentity(r)) return;
    IdentifyRecord record{r.nowMs, Get16(r.data, 12)};
    m_Identifies.push_back(record);
    out.events.push_back(Format("identify for %u ms", record.durationMs));
}

void Device::OnSetIpConfig(const Request& r, Outcome& out)
{
    if (!MatchesIdentity(r)) return;
    uint32_t address = Get32(r.data, 14), mask = Get32(r.data, 18), gateway = Get32(r.data, 22);
    if (address == 0) {
        // Dynamic addressing: the lab's address stays, as if a DHCP server handed it out again.
        m_Config.staticAddress = m_Config.staticMask = m_Config.gateway = 0;
        out.events.push_back("set IP: dynamic");
        return;
    }
    m_Config.staticAddress = address;
    m_Config.staticMask = mask;
    m_Config.gateway = gateway;
    out.events.push_back("set IP: static " + Dotted(address) + " mask " + Dotted(mask) + " gateway " + Dotted(gateway));
    // With the address unchanged, the new mask and gateway are only reported; the prefix and any
    // running session stay as they are.
    if (address == m_Config.address) return;
    // Tells the caller which address and prefix to give up; the new ones are read from the
    // configuration.
    out.moved = true;
    out.movedFrom = m_Config.address;
    out.movedFromPrefix = m_Config.prefix;
    m_Config.address = address;
    int prefix = PrefixOf(mask);
    if (prefix > 0) m_Config.prefix = prefix;
    // Moving ends the session, so an update must begin again with a connect to the new address.
    m_Phase = Phase::Idle;
}

void Device::OnSetMacSerial(const Request& r, std::mt19937& random, Outcome& out)
{
    // Only the platform is compared below, so a broadcast would give the same MAC and serial to
    // every device of that platform that heard it.
    if (!r.unicast) {
        out.events.push_back("ignored set-mac: sent by broadcast");
        return;
    }
    uint16_t platform = Get16(r.data, 80);
    bool ok = m_Config.macAnswer == MacAnswer::Ok && platform == m_Config.platform;
    if (ok) {
        std::copy(r.data.begin() + 72, r.data.begin() + 78, m_Config.mac.begin());
        // From here on, identify and set-IP must carry the new serial to match this device.
        m_Config.serial = Get16(r.data, 78);
        const auto& m = m_Config.mac;
        out.events.push_back(Format("set MAC %02X:%02X:%02X:%02X:%02X:%02X serial %u", m[0], m[1], m[2], m[3], m[4],
                                    m[5], m_Config.serial));
    } else {
        out.events.push_back(Format("set MAC refused (platform 0x%04X, answer %s)", platform,
                                    m_Config.macAnswer == MacAnswer::Ok ? "ok" : "failed"));
    }
    // The opcode alone tells success from failure; the reply is otherwise a bare header.
    uint16_t answer = ok ? OP_SET_MAC_SERIAL_OK : OP_SET_MAC_SERIAL_FAILED;
    Answer(answer, MakeHeader(answer), 0, random, out);
}

DisplayPicture Device::Picture() const
{
    return DisplayPicture(m_Config.screenWidth, m_Config.screenHeight, m_Config.serial);
}

void Device::OnScreenshot(const Request&, std::mt19937& random, Outcome& out)
{
    DisplayPicture picture = Picture();
    Bytes reply = MakeHeader(OP_SCREENSHOT_REPLY);
    Put16(reply, 8, uint16_t(picture.Width()));
    Put16(reply, 10, uint16_t(picture.Height()));
    // Bytes 12 to 15 stay zero and the pixels start at 16. The colour table follows them directly,
    // so its offset depends on the size of the pixel area.
    reply.resize(16, 0);
    Bytes pixels = picture.PixelArea();
    reply.insert(reply.end(), pixels.begin(), pixels.end());
    auto colours = DisplayPicture::ColourTable();
    reply.insert(reply.end(), colours.begin(), colours.end());
    Answer(OP_SCREENSHOT_REPLY, reply, 0, random, out);
}

}  // namespace devsim
