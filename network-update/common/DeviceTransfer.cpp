/*
 * Drives one device through a firmware update as a state machine fed by timer ticks and replies.
 * Replies move it from the platform check through connect, erase, write and finish to the final
 * report, while Tick repeats a request whose answer is overdue and fails the transfer when the
 * retries run out. Countdown, retry count and write offset are shared by the states, so each
 * transition must leave them fit for the next one. Start comes first; after End, ticks and replies
 * change nothing.
 */
#include "common/DeviceTransfer.h"

#include "common/FirmwareImage.h"
#include "common/InfoReply.h"
#include "common/Trace.h"
#include "common/UpdateDevice.h"

#include <wx/intl.h>

#include <cstring>

namespace {

// Countdowns in ticks (a countdown of N delays the next action by N + 1
// ticks) and attempts left after the first.
constexpr int32_t CHECK_PLATFORM_WAIT = 10;
constexpr int32_t CHECK_PLATFORM_RETRIES = 2;
constexpr int32_t CONNECT_RETRIES = 30;
constexpr int32_t PAUSE_AFTER_CONNECT = 50;
constexpr int32_t ERASE_RETRIES = 20;
constexpr int32_t ERASE_WAIT = 100;
constexpr int32_t FIRST_BLOCK_WAIT = 100;
constexpr int32_t FIRST_BLOCK_RETRIES = 20;
constexpr int32_t BLOCK_WAIT = 20;
constexpr int32_t BLOCK_RETRIES = 5;
constexpr int32_t BLOCK_RETRY_WAIT = 10;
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

}  // namespace

// Address, host and MAC text are copied here so that the transfer can go on after ForgetDevice.
bxDeviceTransfer::bxDeviceTransfer(Host& host, bxUpdateDevice& device, int32_t settingsWaitLimit)
    : m_Host(host),
      m_Device(&device),
      m_Address(device.GetAddress()),
      m_HostText(bxProtocol::FormatAddress(m_Address)),
      m_MacText(device.GetMacText()),
      m_SettingsWaitLimit(settingsWaitLimit)
{
}

// With a wait of 10 and 2 retries, requests go out at once and at ticks 11 and 22, and the
// transfer fails at tick 33.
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
    case ST_WRITING:
        return RetryWrite();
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
    // Rounds up so that a partial last block counts: 600 bytes in 256-byte blocks make 3.
    const uint32_t blocks = (size + bxProtocol::WRITE_BLOCK_DATA_SIZE - 1) / bxProtocol::WRITE_BLOCK_DATA_SIZE;
    switch (m_State) {
    case ST_WRITING:
        // The offset is that of the block still awaiting its acknowledgement, so the quotient
        // counts the blocks before it.
        return m_WriteOffset / bxProtocol::WRITE_BLOCK_DATA_SIZE;
    case ST_DISCONNECTING:
    case ST_FINISHED:
    case ST_WAITING_FOR_SETTINGS:
        return blocks;
    default:
        return 0;
    }
}

// The state is left as it was, so GetBlocksAcknowledged still tells how far a failed write got.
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
    if (m_State == ST_WAITING_FOR_SETTINGS) {
        // The first info reply in this state ends the wait; its firmware text is stored, not
        // compared with the image.
        m_FirmwareAfter = bxInfoReply::Parse(reply).FirmwareText();
        End(m_FinishUnconfirmed ? bxUpdateOutcome::Unconfirmed : bxUpdateOutcome::Updated);
    }
}

void bxDeviceTransfer::CheckPlatform(const bxReceivedDatagram& reply)
{
    const uint8_t* image = m_Host.GetImage();
    // Without an image the reply is ignored and the platform check's retries run on.
    if (!image)
        return;
    const size_t platform = bxFirmwareImage::PLATFORM_OFFSET;
    // Both platform bytes must match. A mismatch ends the transfer before a connect or an erase is
    // sent.
    if (image[platform] != reply.Byte(48) || image[platform + 1] != reply.Byte(49))
        return End(bxUpdateOutcome::NotSuitable, _("the firmware is not suitable for its platform"));
    // Keeps a copy so that the first erase and its repetitions carry the same four bytes without
    // reading the image again.
    std::memcpy(m_EraseWord, image + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
    m_WriteOffset = 0;
    m_State = ST_CONNECTING;
    Send(bxProtocol::MakeAddressed(bxProtocol::OP_CONNECT, m_Address));
    m_Retries = CONNECT_RETRIES;  // the countdown runs on
}

// Sets no countdown: once the rest left by the platform check is used up, a connect goes out at
// every tick, up to 30 times.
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
    // The erase follows on the 51st tick. Further connect acknowledgements are ignored because the
    // state has changed.
    m_Countdown = PAUSE_AFTER_CONNECT;
}

void bxDeviceTransfer::StartErase()
{
    Send(bxProtocol::MakeErase(m_EraseWord));
    m_Retries = ERASE_RETRIES;
    m_State = ST_ERASING;
    // Zero makes the first repetition come at the very next tick; later ones are 101 ticks apart.
    // The 20 repetitions therefore end in failure at tick 2021, about 202 seconds at 100 ms a
    // tick.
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
    if (m_Ended || m_State != ST_ERASING)
        return;
    m_WriteOffset = 0;
    m_State = ST_WRITING;
    SendBlock();
    // The first block gets more retries and a longer wait than the later ones, which get their own
    // values in OnWriteAck.
    m_Retries = FIRST_BLOCK_RETRIES;
    m_Countdown = FIRST_BLOCK_WAIT;
}

void bxDeviceTransfer::RetryWrite()
{
    if (m_Retries <= 0)
        return End(bxUpdateOutcome::Failed, _("unable to write to the device"));
    --m_Retries;
    // The offset has not moved, so this sends the same block again.
    SendBlock();
    m_Countdown = BLOCK_RETRY_WAIT;
}

void bxDeviceTransfer::OnWriteAck()
{
    if (m_Ended || m_State != ST_WRITING)
        return;
    // Acknowledgements carry no block number: each one moves on by a block.
    m_WriteOffset += bxProtocol::WRITE_BLOCK_DATA_SIZE;
    // For 600 bytes, offsets 256 and 512 send another block, while 768 lies past the end and leads
    // to the finish.
    if (m_WriteOffset < m_Host.GetImageSize()) {
        SendBlock();
        // Refilled at each acknowledgement, so the limit applies to one block and not to the whole
        // image.
        m_Retries = BLOCK_RETRIES;
        m_Countdown = BLOCK_WAIT;
        return;
    }
    m_State = ST_DISCONNECTING;
    SendFinish();
    m_Retries = FINISH_RETRIES;
    m_Countdown = FINISH_WAIT;
}

void bxDeviceTransfer::RetryFinish()
{
    if (m_Retries <= 0) {
        // Remembered so that OnInfoReply reports Unconfirmed instead of Updated when the device
        // answers.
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
    // The countdown left from the last finish keeps running; when it is used up, Tick starts the
    // wait for the report.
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

void bxDeviceTransfer::WaitForSettings()
{
    // Time is counted in ticks, not read from a clock. The first 10 calls, up to 1000 ms, only
    // count; from the 11th on each call sends a request until the limit is passed.
    m_Elapsed += TICK_MS;
    if (m_Elapsed > m_SettingsWaitLimit)
        return End(bxUpdateOutcome::Failed, _("the device did not come back after the update"));
    if (m_Elapsed > SETTINGS_QUIET_TIME)
        Send(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
}

void bxDeviceTransfer::Send(const bxProtocol::Datagram& datagram)
{
    // The result of SendTo is not used: a failed send is treated like a lost datagram and left to
    // the retries.
    m_Host.SendTo(datagram.data(), datagram.size(), m_HostText);
}

void bxDeviceTransfer::SendBlock()
{
    const uint8_t* image = m_Host.GetImage();
    if (!image)
        return;
    uint8_t block[bxProtocol::WRITE_BLOCK_SIZE];
    // The size goes along because the last block may reach past the image: at offset 512 of 600
    // bytes only 88 remain.
    bxProtocol::FillWriteBlock(block, image, m_Host.GetImageSize(), m_WriteOffset);
    m_Host.SendTo(block, sizeof block, m_HostText);
}

void bxDeviceTransfer::SendFinish() { Send(bxProtocol::MakeAddressed(bxProtocol::OP_FINISH, m_Address)); }
