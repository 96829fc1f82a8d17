// The firmware update of one device: check its platform, connect, erase,
// write the image in 256-byte blocks with stop-and-wait acknowledgement,
// finish, and wait until the device reports again. Each timer tick either
// counts the countdown down or runs the current state's action; the device's
// replies move it on. The transfer reads the image from the endpoint's
// buffer and sends through the endpoint; the endpoint routes the device's
// replies here and runs as many transfers at once as it is asked to.
//
// Writing. Write acknowledgements carry no block number, so the transfer
// keeps count itself (bxAckLedger): a block counts as written only when an
// acknowledgement arrives that cannot belong to a copy of an earlier block.
// Fault model: a device acknowledges each copy it receives once; any
// datagram can be lost; an acknowledgement can arrive late - after the block
// was resent, out of order with later ones - until its copy's late limit:
//   - while the link is unknown (fewer than a few round trips measured), the
//     block's give-up time (7.6 s after its first copy; the first block
//     after the erase, 32.1 s);
//   - once it is known, one late spread (bxRetransmissionTimer::LateSpread)
//     after the end of the block's first wait, or after the copy was sent
//     if that is later; never beyond the give-up time.
// After a block that went out more than once, the next block waits until the
// acknowledgements its other copies may still bring have come or can no
// longer come (usually a tick): sending on at once would leave every later
// acknowledgement in doubt, and resending each block to settle the doubt
// keeps an acknowledgement in flight after every block for as long as the
// write runs. An acknowledgement that is in doubt all the same (after an
// erase acknowledgement restarts the write) makes the transfer resend the
// block at once: a device that receives a block twice writes it twice.
//
// Blocks after the first wait for their acknowledgement as long as the
// link's retransmission time-out (bxRetransmissionTimer), doubled after each
// resend, and give up 7.6 s after their first copy; the first block waits
// 10.1 s (the device may still be erasing) and then resends every 1.1 s,
// up to 20 times.
#pragma once

#include "common/endpoint/AckLedger.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/EndpointState.h"
#include "common/endpoint/RetransmissionTimer.h"
#include "common/protocol/ProtocolRequests.h"
#include "common/protocol/ReceivedDatagram.h"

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
        virtual const uint8_t* GetImageData() const = 0;
        virtual uint32_t GetImageSize() const = 0;
        // Milliseconds on a clock that only moves forward.
        virtual double SteadyMilliseconds() const = 0;
    };

    // `settingsWaitLimit`: milliseconds the transfer waits for the device to
    // report after the finish before it gives up. `expectedFirmware`: the
    // firmware text the device should report after its update (empty: any);
    // a device that already reports it is left as it is.
    bxDeviceTransfer(Host& host, bxUpdateDevice& device, int32_t settingsWaitLimit,
                     const wxString& expectedFirmware = wxString());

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

    // Whether an info reply comes from this transfer's device: by its MAC
    // address when the device reported one, else by its address.
    bool IsFromDevice(const bxReceivedDatagram& reply) const;

    bool HasEnded() const { return m_Ended; }
    // How it ended (valid once it has), with the message of a failure.
    bxUpdateOutcome GetOutcome() const { return m_Outcome; }
    const wxString& GetMessage() const { return m_Message; }
    // The firmware text the device reported after its update.
    const wxString& GetFirmwareAfter() const { return m_FirmwareAfter; }

    bxEndpointState GetState() const { return m_State; }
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
    // True once the device had its time to restart and is asked at every tick.
    bool IsPollingForReport() const;
    // The link's round trips as measured on the blocks.
    const bxRetransmissionTimer& GetRetransmissionTimer() const { return m_Timer; }
    // Copies of blocks sent, all blocks together.
    uint32_t GetBlockCopiesSent() const { return m_CopiesSent; }

    static constexpr double FIRST_BLOCK_WAIT_MS = 10100;
    static constexpr double FIRST_BLOCK_RESEND_MS = 1100;
    static constexpr int FIRST_BLOCK_RESENDS = 20;

private:
    void RetryCheckPlatform();
    void RetryConnect();
    void StartErase();
    void RetryErase();
    void RetryFinish();
    void StartWaitingForSettings();
    void WaitForSettings();
    void CheckPlatform(const bxReceivedDatagram& reply);
    void Send(const bxProtocol::Datagram& datagram);
    void SendFinish();
    void End(bxUpdateOutcome outcome, const wxString& message = wxString());

    // --- Writing ---
    // From the first block, after the erase (again after a second one).
    void BeginWriting();
    void StartBlock();
    void SendBlockCopy();
    void TickWriting();
    void BlockWritten();
    // The tick from which a copy sent now can no longer be acknowledged.
    int64_t LateLimit() const;
    // The first tick not before something sent now.
    int64_t SendTick() const { return m_Ticks + (m_InTick ? 0 : 1); }
    static int64_t TicksFor(double milliseconds);

    Host& m_Host;
    bxUpdateDevice* m_Device;  // not owned
    uint32_t m_Address;        // host order
    wxString m_HostText;
    wxString m_MacText;
    int32_t m_SettingsWaitLimit;
    wxString m_ExpectedFirmware;

    bxEndpointState m_State = ST_CHECK_PLATFORM;
    int32_t m_Countdown = 0;
    int32_t m_Retries = 0;
    int32_t m_Elapsed = 0;
    uint32_t m_WriteOffset = 0;
    uint8_t m_EraseWord[4] = {};
    bool m_FinishUnconfirmed = false;
    int64_t m_Ticks = 0;
    bool m_InTick = false;

    // The block being written and its copies.
    bxRetransmissionTimer m_Timer;
    bxAckLedger m_Ledger;
    bool m_FirstBlock = false;
    bool m_AwaitingLateAcks = false;  // the block is written; the next waits
    uint32_t m_BlockCopies = 0;
    uint32_t m_CopiesSent = 0;
    double m_BlockFirstSentMs = 0;
    int64_t m_BlockFirstTick = 0;
    double m_FirstWaitMs = 0;
    double m_WaitMs = 0;
    double m_ResendDueMs = 0;

    bool m_Ended = false;
    bxUpdateOutcome m_Outcome = bxUpdateOutcome::NotTried;
    wxString m_Message;
    wxString m_FirmwareAfter;
};
