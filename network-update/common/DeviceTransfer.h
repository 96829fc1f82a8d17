// The firmware update of one device: check its platform, connect, erase,
// write the image in 256-byte blocks with stop-and-wait acknowledgement,
// finish, and wait until the device reports again. Each timer tick either
// counts the countdown down or runs the current state's action; the device's
// replies move it on. The transfer reads the image from the endpoint's
// buffer and sends through the endpoint; the endpoint routes the device's
// replies here and runs as many transfers at once as it is asked to.
#pragma once

#include "common/ProtocolRequests.h"
#include "common/ReceivedDatagram.h"
#include "common/TransferState.h"
#include "common/UpdateRun.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class bxUpdateDevice;

class bxDeviceTransfer {
public:
    // What a transfer needs of its endpoint.
    class Host {
    public:
        virtual ~Host() = default;
        virtual bool SendTo(const void* data, size_t length, const wxString& host) = 0;
        virtual const uint8_t* GetImage() const = 0;
        virtual uint32_t GetImageSize() const = 0;
    };

    // `settingsWaitLimit`: milliseconds the transfer waits for the device to
    // report after the finish before it gives up.
    bxDeviceTransfer(Host& host, bxUpdateDevice& device, int32_t settingsWaitLimit);

    // Asks the device for its platform: the first step.
    void Start();
    // One timer tick.
    void Tick();

    // The device's replies; each is acted on only in the state that awaits it.
    void OnInfoReply(const bxReceivedDatagram& reply);
    void OnConnectAck();
    void OnEraseAck();
    void OnWriteAck();
    void OnFinishAck();

    bool HasEnded() const { return m_Ended; }
    // How it ended (valid once it has), with the message of a failure.
    bxUpdateOutcome GetOutcome() const { return m_Outcome; }
    const wxString& GetMessage() const { return m_Message; }
    // The firmware text the device reported after its update.
    const wxString& GetFirmwareAfter() const { return m_FirmwareAfter; }

    bxTransferState GetState() const { return m_State; }
    uint32_t GetAddress() const { return m_Address; }
    const wxString& GetHost() const { return m_HostText; }
    const wxString& GetMacText() const { return m_MacText; }
    // The device record, or null once it is gone (the transfer goes on by address).
    bxUpdateDevice* GetDevice() const { return m_Device; }
    void ForgetDevice() { m_Device = nullptr; }
    int32_t GetCountdown() const { return m_Countdown; }
    uint32_t GetWriteOffset() const { return m_WriteOffset; }
    // Blocks of the image the device has acknowledged.
    uint32_t GetBlocksAcknowledged() const;
    // True while it waits for the device to report after the finish.
    bool IsAwaitingReport() const { return m_State == ST_WAITING_FOR_SETTINGS; }

private:
    void RetryCheckPlatform();
    void RetryConnect();
    void StartErase();
    void RetryErase();
    void RetryWrite();
    void RetryFinish();
    void StartWaitingForSettings();
    void WaitForSettings();
    void CheckPlatform(const bxReceivedDatagram& reply);
    void Send(const bxProtocol::Datagram& datagram);
    void SendBlock();
    void SendFinish();
    void End(bxUpdateOutcome outcome, const wxString& message = wxString());

    Host& m_Host;
    bxUpdateDevice* m_Device;  // not owned
    uint32_t m_Address;        // host order
    wxString m_HostText;
    wxString m_MacText;
    int32_t m_SettingsWaitLimit;

    bxTransferState m_State = ST_CHECK_PLATFORM;
    int32_t m_Countdown = 0;
    int32_t m_Retries = 0;
    int32_t m_Elapsed = 0;
    uint32_t m_WriteOffset = 0;
    uint8_t m_EraseWord[4] = {};
    bool m_FinishUnconfirmed = false;

    bool m_Ended = false;
    bxUpdateOutcome m_Outcome = bxUpdateOutcome::NotTried;
    wxString m_Message;
    wxString m_FirmwareAfter;
};
