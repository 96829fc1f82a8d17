// The state machine that flashes the loaded image into the selected
// devices, one after the other: check the platform, connect, erase, write
// 256-byte blocks with stop-and-wait acknowledgement, finish, and wait for
// the device to report again. Each timer tick either counts the countdown
// down or runs the current state's action; the replies move it on.
#include "common/FirmwareImage.h"
#include "common/Trace.h"
#include "common/UpdateDevice.h"
#include "common/UpdateSocket.h"

#include "Object/Pool.h"

#include <wx/intl.h>

#include <algorithm>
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
// A lost finish acknowledgement must not leave the endpoint waiting for
// good: the finish is repeated like a block. A device need not acknowledge
// a finish repeated after its reboot, so when the repetitions run out the
// endpoint waits for the device to report as after an acknowledgement, and
// names it as unconfirmed at the end of the run.
constexpr int32_t FINISH_WAIT = 10;
constexpr int32_t FINISH_RETRIES = 5;
// In the settings wait the info request is repeated at every tick once
// this much time has passed.
constexpr int32_t SETTINGS_QUIET_TIME = 1000;  // milliseconds

}  // namespace

void bxUpdateSocket::RunStateAction()
{
    switch (m_State) {
    case ST_IDLE:
        m_CurrentDevice = nullptr;
        break;
    case ST_SCANNING:
        RunScanRound();
        break;
    case ST_NEXT_DEVICE:
        StartNextDevice();
        break;
    case ST_CHECK_PLATFORM:
        RetryCheckPlatform();
        break;
    case ST_CONNECTING:
        RetryConnect();
        break;
    case ST_CONNECTED:
        StartErase();
        break;
    case ST_ERASING:
        RetryErase();
        break;
    case ST_WRITING:
        RetryWrite();
        break;
    case ST_FINISHED:
        StartWaitingForSettings();
        break;
    case ST_WAITING_FOR_SETTINGS:
        WaitForSettings();
        break;
    case ST_DISCONNECTING:
        RetryFinish();
        break;
    case ST_SETTING_MAC:
        WaitForMacSerialAnswer();
        break;
    }
}

wxString bxUpdateSocket::GetStatusText() const
{
    switch (m_State) {
    case ST_IDLE: {
        bxPool* pool = GetPool();
        if (!pool || pool->IsEmpty())
            return _("Click on Scan to find devices");
        if (pool->GetFirstSelected())
            return _("Click on update");
        return _("Select one or more devices to update");
    }
    case ST_SCANNING:
        return _("Scanning for devices");
    case ST_NEXT_DEVICE:
        return _("Ready");
    case ST_CHECK_PLATFORM:
        return _("Check Platform");
    case ST_CONNECTING:
    case ST_CONNECTED:
        return _("Connecting");
    case ST_ERASING:
        return _("Erasing");
    case ST_WRITING: {
        const uint64_t percent = m_ImageSize ? uint64_t(m_WriteOffset) * 100 / m_ImageSize : 0;
        return wxString::Format("Writing %d%%", int(percent));
    }
    case ST_DISCONNECTING:
        return _("Disconnecting");
    default:
        return wxString();
    }
}

void bxUpdateSocket::StartNextDevice()
{
    bxUpdateDevice* device = NextDeviceToUpdate();
    if (!device)
        return EndRun();
    BeginDevice(device);
    // Two devices answer from this address: blocks could go to either.
    if (device->HasAddressConflict())
        return Fail(device->DescribeAddressConflict());

    m_State = ST_CHECK_PLATFORM;
    SendToCurrentDevice(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
    m_Countdown = CHECK_PLATFORM_WAIT;
    m_Retries = CHECK_PLATFORM_RETRIES;
}

bxUpdateDevice* bxUpdateSocket::NextDeviceToUpdate()
{
    bool skipped = false;
    bxUpdateDevice* next = nullptr;
    for (bxUpdateDevice* device : SelectedDevices()) {
        RunEntry& entry = EntryFor(device);
        if (entry.tried)
            continue;
        if (device->GetAddress() == 0) {
            // Without an address the device cannot be reached: skip it
            // rather than pick it again at every tick.
            entry.tried = true;
            entry.result.message = _("its IP address is not known");
            device->SetSelected(false, true);
            skipped = true;
            continue;
        }
        next = device;
        break;
    }
    if (skipped && !m_UnknownAddressShown) {
        m_UnknownAddressShown = true;
        Tell(_("Some of the devices are not updated because their IP address is not known"));
    }
    return next;
}

bxUpdateSocket::RunEntry& bxUpdateSocket::EntryFor(bxUpdateDevice* device)
{
    for (RunEntry& entry : m_Run)
        if (entry.device == device)
            return entry;
    RunEntry entry;
    entry.device = device;
    entry.result.name = device->GetName();
    entry.result.addressText = device->GetAddressText();
    entry.result.address = device->GetAddress();
    entry.result.serialText = device->GetSerialText();
    entry.result.macText = device->GetMacText();
    entry.result.firmwareBefore = device->GetFirmware();
    m_Run.push_back(entry);
    return m_Run.back();
}

void bxUpdateSocket::BeginDevice(bxUpdateDevice* device)
{
    RunEntry& entry = EntryFor(device);
    entry.tried = true;
    // The device as it is now: its texts may have changed since the run began.
    entry.result.name = device->GetName();
    entry.result.firmwareBefore = device->GetFirmware();
    m_CurrentEntry = int(&entry - m_Run.data());
    m_CurrentStartedMs = wxGetLocalTimeMillis().GetValue();
    m_CurrentDeviceAddress = device->GetAddress();
    m_CurrentDeviceHost = bxProtocol::FormatAddress(m_CurrentDeviceAddress);
    m_CurrentDeviceName = device->GetName();
    m_CurrentDevice = device;
    m_FinishUnconfirmed = false;
    if (m_Listener)
        m_Listener->OnDeviceStarted(entry.result);
}

void bxUpdateSocket::EndDevice(bxUpdateOutcome outcome, const wxString& message)
{
    if (m_CurrentEntry < 0)
        return;
    bxUpdateResult& result = m_Run[size_t(m_CurrentEntry)].result;
    m_CurrentEntry = -1;
    result.outcome = outcome;
    result.message = message;
    result.seconds = double(wxGetLocalTimeMillis().GetValue() - m_CurrentStartedMs) / 1000.0;
    if (m_Listener)
        m_Listener->OnDeviceEnded(result);
}

void bxUpdateSocket::FinishRun()
{
    if (!m_RunActive)
        return;
    m_RunActive = false;
    m_CurrentEntry = -1;
    if (m_Listener)
        m_Listener->OnRunEnded(GetRunResults());
}

std::vector<bxUpdateResult> bxUpdateSocket::GetRunResults() const
{
    std::vector<bxUpdateResult> results;
    for (const RunEntry& entry : m_Run)
        results.push_back(entry.result);
    return results;
}

void bxUpdateSocket::AbortUpdate()
{
    if (!m_RunActive)
        return;
    EndDevice(bxUpdateOutcome::Interrupted, _("the update was interrupted"));
    m_State = ST_IDLE;
    FinishRun();
}

void bxUpdateSocket::RetryCheckPlatform()
{
    if (m_Retries <= 0)
        return Fail(_("unable to connect to device"));
    --m_Retries;
    SendToCurrentDevice(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
    m_Countdown = CHECK_PLATFORM_WAIT;
}

void bxUpdateSocket::CheckPlatform(const bxReceivedDatagram& reply)
{
    const uint8_t* image = m_ImageBuffer.get();
    if (!image)
        return;
    const size_t platform = bxFirmwareImage::PLATFORM_OFFSET;
    if (image[platform] == reply.Byte(48) && image[platform + 1] == reply.Byte(49)) {
        std::memcpy(m_EraseWord, image + bxFirmwareImage::ERASE_WORD_OFFSET, sizeof m_EraseWord);
        m_WriteOffset = 0;
        m_State = ST_CONNECTING;
        SendToCurrentDevice(bxProtocol::MakeAddressed(bxProtocol::OP_CONNECT, m_CurrentDeviceAddress));
        m_Retries = CONNECT_RETRIES;  // the countdown runs on
        return;
    }
    DeselectCurrentDevice();
    EndDevice(bxUpdateOutcome::NotSuitable, _("the firmware is not suitable for its platform"));
    m_State = ST_NEXT_DEVICE;
    if (!m_NotSuitableShown) {
        m_NotSuitableShown = true;
        Tell(_("Some of the devices are not updated because the selected firmware is not suitable for them"));
    }
}

void bxUpdateSocket::RetryConnect()
{
    if (m_Retries <= 0)
        return Fail(_("unable to connect to device"));
    --m_Retries;
    SendToCurrentDevice(bxProtocol::MakeAddressed(bxProtocol::OP_CONNECT, m_CurrentDeviceAddress));
}

void bxUpdateSocket::HandleConnectAck(const bxReceivedDatagram& datagram)
{
    if (m_State != ST_CONNECTING || !IsFromCurrentDevice(datagram))
        return;
    m_State = ST_CONNECTED;
    m_Countdown = PAUSE_AFTER_CONNECT;
}

void bxUpdateSocket::StartErase()
{
    SendToCurrentDevice(bxProtocol::MakeErase(m_EraseWord));
    m_Retries = ERASE_RETRIES;
    m_State = ST_ERASING;
    m_Countdown = 0;
}

void bxUpdateSocket::RetryErase()
{
    if (m_Retries <= 0)
        return Fail(_("unable to erase the device"));
    --m_Retries;
    m_Countdown = ERASE_WAIT;
    SendToCurrentDevice(bxProtocol::MakeErase(m_EraseWord));
}

void bxUpdateSocket::HandleEraseAck(const bxReceivedDatagram& datagram)
{
    if (m_State != ST_ERASING || !IsFromCurrentDevice(datagram))
        return;
    m_WriteOffset = 0;
    m_State = ST_WRITING;
    SendBlock();
    m_Retries = FIRST_BLOCK_RETRIES;
    m_Countdown = FIRST_BLOCK_WAIT;
}

void bxUpdateSocket::RetryWrite()
{
    if (m_Retries <= 0)
        return Fail(_("unable to write to the device"));
    --m_Retries;
    SendBlock();
    m_Countdown = BLOCK_RETRY_WAIT;
}

void bxUpdateSocket::HandleWriteAck(const bxReceivedDatagram& datagram)
{
    if (m_State != ST_WRITING || !IsFromCurrentDevice(datagram))
        return;
    // Acknowledgements carry no block number: each one moves on by a block.
    m_WriteOffset += bxProtocol::WRITE_BLOCK_DATA_SIZE;
    if (m_WriteOffset < m_ImageSize) {
        SendBlock();
        m_Retries = BLOCK_RETRIES;
        m_Countdown = BLOCK_WAIT;
        return;
    }
    m_State = ST_DISCONNECTING;
    SendFinish();
    m_Retries = FINISH_RETRIES;
    m_Countdown = FINISH_WAIT;
}

void bxUpdateSocket::RetryFinish()
{
    if (m_Retries <= 0) {
        m_FinishUnconfirmed = true;
        m_WriteOffset = 0;
        return StartWaitingForSettings();
    }
    --m_Retries;
    SendFinish();
    m_Countdown = FINISH_WAIT;
}

void bxUpdateSocket::HandleFinishAck(const bxReceivedDatagram& datagram)
{
    if (m_State != ST_DISCONNECTING || !IsFromCurrentDevice(datagram))
        return;
    m_State = ST_FINISHED;
    m_WriteOffset = 0;
}

void bxUpdateSocket::StartWaitingForSettings()
{
    bxTraceLine("Set Status To: ST_WAITING_FOR_SETTINGS");
    m_State = ST_WAITING_FOR_SETTINGS;
    m_Elapsed = 0;
    SendToCurrentDevice(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
}

void bxUpdateSocket::WaitForSettings()
{
    m_Elapsed += TIMER_INTERVAL;
    if (m_Elapsed > m_SettingsWaitLimit)
        return Fail(_("the device did not come back after the update"));
    if (m_Elapsed > SETTINGS_QUIET_TIME)
        SendToCurrentDevice(bxProtocol::MakeRequest(bxProtocol::OP_INFO_REQUEST));
}

void bxUpdateSocket::WaitForMacSerialAnswer()
{
    if (m_Retries <= 0) {
        Fail(_("unable to set macaddress"));
        if (m_Listener)
            m_Listener->OnMacSerialEnded(bxMacSerialOutcome::NoAnswer);
        return;
    }
    --m_Retries;
}

void bxUpdateSocket::Fail(const wxString& message)
{
    const bool deviceFailed = m_RunActive && m_CurrentEntry >= 0;
    EndDevice(bxUpdateOutcome::Failed, message);
    Tell(message);
    if (deviceFailed && m_KeepGoing) {
        m_State = ST_NEXT_DEVICE;
        return;
    }
    m_State = ST_IDLE;
    ReportUnconfirmedDevices();
    FinishRun();
}

void bxUpdateSocket::EndRun()
{
    m_State = ST_IDLE;
    ReportUnconfirmedDevices();
    FinishRun();
}

void bxUpdateSocket::ReportUnconfirmedDevices()
{
    if (m_UnconfirmedDevices.empty())
        return;
    wxString text;
    for (const wxString& line : m_UnconfirmedDevices)
        text += (text.empty() ? "" : "\n") + line;
    m_UnconfirmedDevices.clear();
    Tell(text);
}

void bxUpdateSocket::NoteUnconfirmedDevice()
{
    if (!m_FinishUnconfirmed)
        return;
    m_FinishUnconfirmed = false;
    m_UnconfirmedDevices.push_back(
        wxString::Format(_("The update of %s (%s) was not confirmed by the device: check its firmware version."),
                         m_CurrentDeviceName, m_CurrentDeviceHost));
}

void bxUpdateSocket::SendToCurrentDevice(const bxProtocol::Datagram& datagram)
{
    SendDatagram(datagram, m_CurrentDeviceHost);
}

void bxUpdateSocket::SendBlock()
{
    if (!m_ImageBuffer)
        return;
    uint8_t block[bxProtocol::WRITE_BLOCK_SIZE];
    bxProtocol::FillWriteBlock(block, m_ImageBuffer.get(), m_ImageSize, m_WriteOffset);
    Send(block, sizeof block, m_CurrentDeviceHost);
}

void bxUpdateSocket::SendFinish()
{
    SendToCurrentDevice(bxProtocol::MakeAddressed(bxProtocol::OP_FINISH, m_CurrentDeviceAddress));
}

void bxUpdateSocket::DeselectCurrentDevice()
{
    if (m_CurrentDevice)
        m_CurrentDevice->SetSelected(false, true);
}

void bxUpdateSocket::ReportChanges(bxTransferState stateBefore, uint32_t offsetBefore)
{
    if (!m_Listener || m_CurrentEntry < 0 || m_CurrentDeviceAddress == 0)
        return;
    if (m_State != stateBefore && m_State != ST_IDLE && m_State != ST_NEXT_DEVICE)
        m_Listener->OnPhase(m_CurrentDeviceAddress, m_State);
    const bool writing = m_State == ST_WRITING || m_State == ST_DISCONNECTING;
    if (writing && m_WriteOffset != offsetBefore)
        m_Listener->OnProgress(m_CurrentDeviceAddress, std::min(m_WriteOffset, m_ImageSize), m_ImageSize);
}
