/*
 * Carries one device through a firmware update as a state machine: check the platform, connect,
 * erase, write block by block, finish, then wait for the device to report again. Tick drives the
 * repeats and time-outs, while the On handlers take the answers and drop those that do not fit the
 * current state. m_Countdown and m_Retries serve the steps in turn, and a step that sets no new
 * value inherits what is left. The write runs on the host's millisecond clock instead, with
 * m_Ledger judging the acknowledgements. End fixes the outcome, after which ticks and answers
 * change nothing.
 */
#include "common/endpoint/DeviceTransfer.h"

#include "common/endpoint/UpdateDevice.h"
#include "common/firmware/FirmwareImage.h"
#include "common/protocol/InfoReply.h"
#include "common/support/Trace.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Countdowns in ticks (a countdown of N delays the next action by N + 1
// ticks) and attempts left after the first.
constexpr int32_t CHECK_PLATFORM_WAIT = 10;
// Three requests in all, 11 ticks apart; without a reply the check fails on the 33rd tick.
constexpr int32_t CHECK_PLATFORM_RETRIES = 2;
constexpr int32_t CONNECT_RETRIES = 30;
constexpr int32_t PAUSE_AFTER_CONNECT = 50;
constexpr int32_t ERASE_RETRIES = 20;
constexpr int32_t ERASE_WAIT = 100;
// A lost finish acknowledgement must not leave the transfer waiting for
// good: the finish is repeated like a block. A device need not acknowledge a
// finish repeated after its reboot, so when the repetitions run out the
// transfer waits for the device to report as after an acknowledgement, and
// the device counts as unconfirmed.
constexpr int32_t FINISH_WAIT = 10;
constexpr int32_t FINISH_RETRIES = 5;
// In the settings wait the info request is repeated at every tick once this
// much time has passed.
constexpr int32_t SETTINGS_QUIET_TIME = 1000;  // milliseconds
constexpr int32_t TICK_MS = 100;
// The first block after the erase is given up after its first wait and its
// resends.
constexpr double FIRST_BLOCK_GIVE_UP_MS =
    bxDeviceTransfer::FIRST_BLOCK_WAIT_MS + bxDeviceTransfer::FIRST_BLOCK_RESENDS * bxDeviceTransfer::FIRST_BLOCK_RESEND_MS;

// An empty or all-zero MAC address identifies no device; IsFromDevice then compares source
// addresses.
bool IsKnownMac(const wxString& mac) { return !mac.empty() && mac != "00:00:00:00:00:00"; }

}  // namespace

// The address and MAC address are copied here, so requests keep going to the address the device
// had at the start. An empty `expectedFirmware` turns off both version comparisons, the one before
// the write and the one after it.
bxDeviceTransfer::bxDeviceTransfer(Host& host, bxUpdateDevice& device, int32_t settingsWaitLimit,
                                   const wxString& expectedFirmware)
    : m_Host(host),
      m_Device(&device),
      m_Address(device.GetAddress()),
      m_HostText(bxProtocol::FormatAddress(m_Address)),
      m_MacText(device.GetMacText()),
      m_SettingsWaitLimit(settingsWaitLimit),
      m_ExpectedFirmware(expectedFirmware)
{
}

void bxDeviceTransfer::Start()
{
    m_State = ST_CHECK_PLATFORM;
    Send(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
    m_Countdown = CHECK_PLATFORM_WAIT;
    m_Retries = CHECK_PLATFORM_RETRIES;
}

void bxDeviceTransfer::Tick()
{
    if (m_Ended)
        return;
    ++m_Ticks;
    m_InTick = true;
    // The destructor clears the flag on each of the many ways out of this method, after the step
    // it returns through has run.
    struct LeaveTick {
        bool& inTick;
        ~LeaveTick() { inTick = false; }
    } leave{m_InTick};
    // Must come before the countdown: the write is timed in milliseconds and would be held up by
    // one.
    if (m_State == ST_WRITING)
        return TickWriting();
    if (m_Countdown > 0) {
        --m_Countdown;
        return;
    }
    switch (m_State) {
    case ST_CHECK_PLATFORM:
        return RetryCheckPlatform();
    case ST_CONNECTING:
        return RetryConnect();
    case ST_CONNECTED:
        return StartErase();
    case ST_ERASING:
        return RetryErase();
    case ST_FINISHED:
        return StartWaitingForSettings();
    case ST_WAITING_FOR_SETTINGS:
        return WaitForSettings();
    case ST_DISCONNECTING:
        return RetryFinish();
    default:
        return;
    }
}

uint32_t bxDeviceTransfer::GetBlocksAcknowledged() const
{
    const uint32_t size = m_Host.GetImageSize();
    // Rounds up, so a partly filled last block counts: with 1000 data bytes to a block, an image
    // of 2500 bytes gives 3.
    const uint32_t blocks = (size + bxProtocol::WRITE_BLOCK_DATA_SIZE - 1) / bxProtocol::WRITE_BLOCK_DATA_SIZE;
    switch (m_State) {
    case ST_WRITING:
        return m_WriteOffset / bxProtocol::WRITE_BLOCK_DATA_SIZE;
    case ST_DISCONNECTING:
    case ST_FINISHED:
    case ST_WAITING_FOR_SETTINGS:
        return blocks;
    default:
        return 0;
    }
}

// Leaves m_State as it is, so GetBlocksAcknowledged still tells how far an ended transfer came.
void bxDeviceTransfer::End(bxUpdateOutcome outcome, const wxString& message)
{
    m_Ended = true;
    m_Outcome = outcome;
    m_Message = message;
}

void bxDeviceTransfer::RetryCheckPlatform()
{
    if (m_Retries <= 0)
        return End(bxUpdateOutcome::Failed, _("unable to connect to device"));
    --m_Retries;
    Send(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
    m_Countdown = CHECK_PLATFORM_WAIT;
}

void bxDeviceTransfer::OnInfoReply(const bxReceivedDatagram& reply)
{
    if (m_Ended)
        return;
    if (m_State == ST_CHECK_PLATFORM)
        return CheckPlatform(reply);
    // The first report from the device settles the result. The firmware is judged before the
    // missing finish acknowledgement, so a wrong version counts as a mismatch even when the finish
    // was unconfirmed.
    if (m_State == ST_WAITING_FOR_SETTINGS && IsFromDevice(reply)) {
        const bxInfoReply info = bxInfoReply::Parse(reply);
        m_FirmwareAfter = info.FirmwareText();
        if (!info.HasFirmware())
            return End(bxUpdateOutcome::Failed, _("the device reports no firmware after the update"));
        if (!m_ExpectedFirmware.empty() && m_FirmwareAfter != m_ExpectedFirmware)
            return End(bxUpdateOutcome::Mismatch,
                       wxString::Format(_("the device reports %s after the update"), m_FirmwareAfter));
        End(m_FinishUnconfirmed ? bxUpdateOutcome::Unconfirmed : bxUpdateOutcome::Updated);
    }
}

// The MAC address is preferred because the device may come back from the update under another IP
// address.
bool bxDeviceTransfer::IsFromDevice(const bxReceivedDatagram& reply) const
{
    if (IsKnownMac(m_MacText))
        return bxInfoReply::Parse(reply).MacText() == m_MacText;
    return reply.GetSource() == m_Address;
}

void bxDeviceTransfer::CheckPlatform(const bxReceivedDatagram& reply)
{
    const uint8_t* image = m_Host.GetImageData();
    // The state stays unchanged without an image, so the info request is repeated until its
    // attempts run out.
    if (!image)
        return;
    const size_t platform = bxFirmwareImage::PLATFORM_OFFSET;
    if (image[platform] != reply.Byte(48) || image[platform + 1] != reply.Byte(49))
        return End(bxUpdateOutcome::NotSuitable, _("the firmware is not suitable for its platform"));
    // A device that already runs the expected version ends here, before anything is erased.
    if (!m_ExpectedFirmware.empty()) {
        const bxInfoReply info = bxInfoReply::Parse(reply);
        if (info.HasFirmware() && info.FirmwareText() == m_ExpectedFirmware) {
            m_FirmwareAfter = info.FirmwareText();
            return End(bxUpdateOutcome::Current);
        }
    }
    // Kept so that StartErase and every repeat send the same word.
    std::memcpy(m_EraseWord, image + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
    m_WriteOffset = 0;
    m_State = ST_CONNECTING;
    Send(bxProtocol::MakeAddressed(bxProtocol::OP_CONNECT, m_Address));
    m_Retries = CONNECT_RETRIES;  // the countdown runs on
}

// Sets no countdown, so once the inherited one has run out a copy leaves at every tick. With 4
// left, four ticks pass quietly, the next 30 each send a copy and the 35th fails.
void bxDeviceTransfer::RetryConnect()
{
    if (m_Retries <= 0)
        return End(bxUpdateOutcome::Failed, _("unable to connect to device"));
    --m_Retries;
    Send(bxProtocol::MakeAddressed(bxProtocol::OP_CONNECT, m_Address));
}

void bxDeviceTransfer::OnConnectAck()
{
    if (m_Ended || m_State != ST_CONNECTING)
        return;
    m_State = ST_CONNECTED;
    m_Countdown = PAUSE_AFTER_CONNECT;
}

void bxDeviceTransfer::StartErase()
{
    Send(bxProtocol::MakeErase(m_EraseWord));
    m_Retries = ERASE_RETRIES;
    m_State = ST_ERASING;
    // With no countdown the second erase leaves at the very next tick; RetryErase then spaces
    // further ones 101 ticks apart.
    m_Countdown = 0;
}

void bxDeviceTransfer::RetryErase()
{
    if (m_Retries <= 0)
        return End(bxUpdateOutcome::Failed, _("unable to erase the device"));
    --m_Retries;
    m_Countdown = ERASE_WAIT;
    Send(bxProtocol::MakeErase(m_EraseWord));
}

void bxDeviceTransfer::OnEraseAck()
{
    if (m_Ended)
        return;
    // An erase copy that reaches the device after the first blocks wipes
    // them: its acknowledgement during the write starts the write again.
    if (m_State == ST_ERASING || m_State == ST_WRITING || m_State == ST_DISCONNECTING)
        BeginWriting();
}

// Also the way back to the first block when an erase is acknowledged late, so it must reset
// whatever the abandoned write left behind, including a pause for late acknowledgements.
void bxDeviceTransfer::BeginWriting()
{
    m_State = ST_WRITING;
    m_Countdown = 0;
    m_WriteOffset = 0;
    m_FirstBlock = true;
    m_AwaitingLateAcks = false;
    StartBlock();
}

void bxDeviceTransfer::StartBlock()
{
    m_Ledger.BeginRound();
    m_BlockCopies = 0;
    // TickWriting measures the give-up time from here. Repeats must therefore go through
    // SendBlockCopy alone; starting the block again would extend its time without end.
    m_BlockFirstSentMs = m_Host.SteadyMilliseconds();
    m_BlockFirstTick = SendTick();
    m_FirstWaitMs = m_FirstBlock ? FIRST_BLOCK_WAIT_MS : m_Timer.Timeout();
    m_WaitMs = m_FirstWaitMs;
    SendBlockCopy();
}

void bxDeviceTransfer::SendBlockCopy()
{
    const uint8_t* image = m_Host.GetImageData();
    if (!image)
        return;
    uint8_t block[bxProtocol::WRITE_BLOCK_SIZE];
    bxProtocol::FillWriteBlock(block, image, m_Host.GetImageSize(), m_WriteOffset);
    m_Ledger.CopySent(LateLimit());
    ++m_BlockCopies;
    ++m_CopiesSent;
    // Uses the wait as it stands: a repeat after an ambiguous acknowledgement moves the due time
    // on but does not double the wait. Only TickWriting does that.
    m_ResendDueMs = m_Host.SteadyMilliseconds() + m_WaitMs;
    m_Host.SendTo(block, sizeof block, m_HostText);
}

int64_t bxDeviceTransfer::TicksFor(double milliseconds)
{
    // Rounds up, so that a part of a tick is waited for as a whole one.
    return int64_t(std::ceil(milliseconds / bxRetransmissionTimer::TICK_MS));
}

// The last tick at which an acknowledgement of a copy sent now is still expected. Say a block
// first left at tick 100 with a first wait of 3 ticks and a late spread of 2: a copy sent at 101
// counts until 105, one sent at 107 until 109. Neither goes past the block's give-up tick, which
// also serves alone while the timer has no measurement.
int64_t bxDeviceTransfer::LateLimit() const
{
    const double giveUpMs = m_FirstBlock ? FIRST_BLOCK_GIVE_UP_MS : bxRetransmissionTimer::GIVE_UP_MS;
    const int64_t giveUp = m_BlockFirstTick + TicksFor(giveUpMs);
    if (!m_Timer.IsKnown())
        return giveUp;
    const int64_t firstWaitOver = m_BlockFirstTick + TicksFor(m_FirstWaitMs);
    return std::min(giveUp, std::max(SendTick(), firstWaitOver) + TicksFor(m_Timer.LateSpread()));
}

void bxDeviceTransfer::TickWriting()
{
    // The last block is already written here, so neither the give-up time nor a resend applies.
    // The next block is held back lest a late acknowledgement be taken for its own.
    if (m_AwaitingLateAcks) {
        if (!m_Ledger.AwaitsLate(m_Ticks)) {
            m_AwaitingLateAcks = false;
            StartBlock();
        }
        return;
    }
    const double now = m_Host.SteadyMilliseconds();
    const double giveUpMs = m_FirstBlock ? FIRST_BLOCK_GIVE_UP_MS : bxRetransmissionTimer::GIVE_UP_MS;
    if (now - m_BlockFirstSentMs >= giveUpMs)
        return End(bxUpdateOutcome::Failed, _("unable to write to the device"));
    if (now < m_ResendDueMs)
        return;
    // Later blocks back off: with a first wait of 200 ms, copies fall due 200, 600 and 1400 ms
    // after the first, each leaving at the next tick.
    m_WaitMs = m_FirstBlock ? FIRST_BLOCK_RESEND_MS : 2 * m_WaitMs;
    SendBlockCopy();
}

void bxDeviceTransfer::OnWriteAck()
{
    if (m_Ended || m_State != ST_WRITING)
        return;
    // Nothing passed in tells which block or copy is meant, so the ledger has to judge by the
    // copies sent and the tick.
    switch (m_Ledger.Acknowledged(m_Ticks)) {
    case bxAckLedger::Verdict::Written:
        return BlockWritten();
    case bxAckLedger::Verdict::Ambiguous:
        if (m_AwaitingLateAcks) {
            // A late acknowledgement came in: the next block may start.
            if (!m_Ledger.AwaitsLate(m_Ticks)) {
                m_AwaitingLateAcks = false;
                StartBlock();
            }
            return;
        }
        // Perhaps a late one of an earlier copy: the block once more.
        return SendBlockCopy();
    case bxAckLedger::Verdict::Unexplained:
        return;
    }
}

void bxDeviceTransfer::BlockWritten()
{
    // Karn's rule: only a block sent once gives a round trip. The first
    // block's may include the end of the erase.
    if (m_BlockCopies == 1 && !m_FirstBlock)
        m_Timer.AddRoundTrip(m_Host.SteadyMilliseconds() - m_BlockFirstSentMs);
    // Cleared only once the block is written, so all copies of the first block share its special
    // waits and give-up time.
    m_FirstBlock = false;
    m_WriteOffset += bxProtocol::WRITE_BLOCK_DATA_SIZE;
    if (m_WriteOffset >= m_Host.GetImageSize()) {
        m_State = ST_DISCONNECTING;
        SendFinish();
        m_Retries = FINISH_RETRIES;
        m_Countdown = FINISH_WAIT;
        return;
    }
    if (m_Ledger.AwaitsLate(m_Ticks)) {
        m_AwaitingLateAcks = true;
        return;
    }
    StartBlock();
}

void bxDeviceTransfer::RetryFinish()
{
    // The finish has now gone out six times, 11 ticks apart, and this is the 66th tick after the
    // first. An acknowledgement arriving later is dropped, so the device stays unconfirmed.
    if (m_Retries <= 0) {
        m_FinishUnconfirmed = true;
        m_WriteOffset = 0;
        return StartWaitingForSettings();
    }
    --m_Retries;
    SendFinish();
    m_Countdown = FINISH_WAIT;
}

void bxDeviceTransfer::OnFinishAck()
{
    if (m_Ended || m_State != ST_DISCONNECTING)
        return;
    // The countdown of the last finish runs on and delays the wait for settings: with 6 left, it
    // starts on the seventh tick.
    m_State = ST_FINISHED;
    m_WriteOffset = 0;
}

void bxDeviceTransfer::StartWaitingForSettings()
{
    bxTraceLine("Set Status To: ST_WAITING_FOR_SETTINGS");
    m_State = ST_WAITING_FOR_SETTINGS;
    m_Elapsed = 0;
    Send(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
}

// Runs at every tick, since the countdown is used up by now. Requests are repeated from the 11th
// tick (1100 ms), and a limit of 30000 ms fails on the 301st.
void bxDeviceTransfer::WaitForSettings()
{
    m_Elapsed += TICK_MS;
    if (m_Elapsed > m_SettingsWaitLimit)
        return End(bxUpdateOutcome::Failed, _("the device did not come back after the update"));
    if (m_Elapsed > SETTINGS_QUIET_TIME)
        Send(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
}

// Must keep the same condition as the repeated request in WaitForSettings.
bool bxDeviceTransfer::IsPollingForReport() const
{
    return m_State == ST_WAITING_FOR_SETTINGS && m_Elapsed > SETTINGS_QUIET_TIME;
}

void bxDeviceTransfer::Send(const bxProtocol::Datagram& datagram)
{
    m_Host.SendTo(datagram.data(), datagram.size(), m_HostText);
}

void bxDeviceTransfer::SendFinish() { Send(bxProtocol::MakeAddressed(bxProtocol::OP_FINISH, m_Address)); }
