// The update run: the selected devices, in pool order, each through its own
// transfer (DeviceTransfer.cpp). With one transfer at a time the endpoint
// sends exactly what the one-device-at-a-time design sends; with several,
// the next device starts while the others are still being written. Also the
// endpoint's state actions and status texts.
#include "common/InfoReply.h"
#include "common/UpdateJournal.h"
#include "common/UpdateDevice.h"
#include "common/UpdateSocket.h"

#include "Object/Pool.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>

namespace {

// Drives an update run: the selected devices are taken in turn into slots, each slot holding at
// most one transfer, and each device's end is recorded for the journal, the listener and the final
// report. BeginRun prepares entries and slots, RunTick advances or fills the slots, and
// FinishTransfer and EndDevice settle the outcome. A run closes through EndRun when nothing is
// left, through Fail when an error stops it, or through AbortUpdate; all three clear the slots
// before calling FinishRun. The entries in m_Run stay until the next BeginRun, so results can be
// read after the end.
constexpr int MAX_PARALLEL_TRANSFERS = 64;

}  // namespace

// Serves only the two activities that live in m_State itself. The states of a transfer are
// advanced by RunTick through the slots.
void bxUpdateSocket::RunStateAction()
{
    switch (m_State) {
    case ST_SCANNING:
        RunScanRound();
        break;
    case ST_SETTING_MAC:
        WaitForMacSerialAnswer();
        break;
    default:
        break;
    }
}

// Clamping keeps at least one slot, which BeginRun relies on when it writes to m_Slots[0]: 0
// becomes 1 and 100 becomes 64. A change during a run takes effect with the next one, as BeginRun
// sizes the slots.
void bxUpdateSocket::SetParallelTransfers(int count) { m_Parallel = std::clamp(count, 1, MAX_PARALLEL_TRANSFERS); }

// With one transfer at a time, the state of that transfer stands for the whole endpoint. Between
// two devices, and in a parallel run, the caller gets m_State instead.
bxTransferState bxUpdateSocket::GetState() const
{
    if (m_RunActive && IsOneAtATime() && !m_Slots.empty() && m_Slots[0].transfer)
        return m_Slots[0].transfer->GetState();
    return m_State;
}

// Takes the first occupied slot, so in a parallel run this is just one of several devices. Null
// does not prove that nothing runs: a transfer whose device was destroyed goes on by address,
// which GetCurrentDeviceAddress still returns.
bxUpdateDevice* bxUpdateSocket::GetCurrentDevice() const
{
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return slot.transfer->GetDevice();
    return nullptr;
}

uint32_t bxUpdateSocket::GetCurrentDeviceAddress() const
{
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return slot.transfer->GetAddress();
    return 0;
}

int bxUpdateSocket::GetRunningTransfers() const
{
    return int(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return bool(slot.transfer); }));
}

wxString bxUpdateSocket::GetStatusText() const
{
    if (m_RunActive && !IsOneAtATime()) {
        size_t done = 0, left = 0;
        uint64_t acknowledged = 0;
        // Blocks of finished transfers come from their entries and those of running ones from the
        // slots below. FinishTransfer moves the count over, so the percentage does not drop when a
        // slot is emptied.
        for (const RunEntry& entry : m_Run) {
            done += entry.ended;
            left += !entry.tried;
            acknowledged += entry.blocksAcknowledged;
        }
        for (const Slot& slot : m_Slots)
            if (slot.transfer)
                acknowledged += slot.transfer->GetBlocksAcknowledged();
        // Rounded up to whole 256-byte blocks: an image of 1000 bytes gives 1255 / 256 = 4. With
        // three devices the total is 12 blocks, so 6 acknowledged blocks show as 50%.
        const uint64_t blocksPerDevice = (m_ImageSize + 255) / 256;
        const uint64_t all = blocksPerDevice * m_Run.size();
        const int percent = all ? int(acknowledged * 100 / all) : 0;
        return wxString::Format(_("Updating: %d done, %d running, %d left (%d%%)"), int(done),
                                GetRunningTransfers(), int(left), percent);
    }
    switch (GetState()) {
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
        // The slot can be empty here if m_State itself was set to ST_WRITING, so the offset falls
        // back to 0.
        const uint32_t offset = m_Slots.empty() || !m_Slots[0].transfer ? 0 : m_Slots[0].transfer->GetWriteOffset();
        const uint64_t percent = m_ImageSize ? uint64_t(offset) * 100 / m_ImageSize : 0;
        return wxString::Format("Writing %d%%", int(percent));
    }
    case ST_DISCONNECTING:
        return _("Disconnecting");
    default:
        return wxString();
    }
}

bool bxUpdateSocket::SendTo(const void* data, size_t length, const wxString& host) { return Send(data, length, host); }

// Used for durations, because the steady clock is not moved by changes to the system time. The
// start and end stamps in the results use UTC time instead.
double bxUpdateSocket::SteadyMilliseconds() const
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// --- The run ---

void bxUpdateSocket::BeginRun()
{
    m_NotSuitableShown = false;
    m_UnknownAddressShown = false;
    m_RunNotes.clear();
    m_Run.clear();
    // EntryFor adds an entry for each device on its first call, which fixes the order of the
    // results. A device selected later still gets one when NextDeviceToUpdate meets it.
    for (bxUpdateDevice* device : SelectedDevices())
        EntryFor(device);
    m_RunParallel = m_Parallel;
    m_Slots.clear();
    m_Slots.resize(size_t(m_RunParallel));
    // One at a time, the first device waits for what the last activity left
    // of the countdown, as it always did.
    m_Slots[0].countdown = m_Countdown;
    m_StartsStopped = false;
    m_RunActive = true;
}

void bxUpdateSocket::RunTick()
{
    if (!m_RunActive)
        BeginRun();  // the state was set to a run's from outside
    // By index: a failure that ends the run takes the places away.
    for (size_t i = 0; m_RunActive && i < m_Slots.size(); ++i) {
        // This reference is valid only until FinishTransfer or StartNextDevice returns, since both
        // can reach Fail, which clears m_Slots. The loop condition then stops on m_RunActive.
        Slot& slot = m_Slots[i];
        if (slot.transfer) {
            slot.transfer->Tick();
            if (slot.transfer->HasEnded())
                FinishTransfer(slot, nullptr);
        } else if (slot.countdown > 0) {
            // The decrement uses up the tick: with a countdown of 2, two ticks count down and the
            // third starts the next device. The other slots are not held up.
            --slot.countdown;
        } else if (!m_StartsStopped) {
            StartNextDevice(slot);
        }
    }
    EndRunIfDone();
}

void bxUpdateSocket::StartNextDevice(Slot& slot)
{
    bxUpdateDevice* device = NextDeviceToUpdate();
    if (!device) {
        m_StartsStopped = true;  // nothing left to start
        return;
    }
    // The entry is addressed by index from here on, because EntryFor can append to m_Run and move
    // its elements, which would leave a stored pointer dangling.
    RunEntry& entry = EntryFor(device);
    const int index = int(&entry - m_Run.data());
    entry.tried = true;
    // The device as it is now: its texts may have changed since the run began.
    entry.result.name = device->GetName();
    entry.result.firmwareBefore = device->GetFirmware();
    entry.started = true;
    entry.result.startedMs = bxNowUtcMilliseconds();
    entry.steadyStartMs = SteadyMilliseconds();
    if (m_Listener)
        m_Listener->OnDeviceStarted(entry.result);
    // Two devices answer from this address: blocks could go to either.
    if (device->HasAddressConflict())
        return EndDevice(index, bxUpdateOutcome::Failed, device->DescribeAddressConflict(), device);

    slot.entry = index;
    slot.transfer = std::make_unique<bxDeviceTransfer>(static_cast<bxDeviceTransfer::Host&>(*this), *device,
                                                       m_SettingsWaitLimit, m_ExpectedFirmware);
    slot.transfer->Start();
    slot.countdown = 0;
    if (m_Listener)
        m_Listener->OnPhase(device->GetAddress(), ST_CHECK_PLATFORM);
}

// Reads the selection anew at each call and returns the first device not yet tried. The tried
// mark, not the selection, prevents a second attempt: a failed device stays selected but is passed
// over for the rest of the run.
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
            entry.result.outcome = bxUpdateOutcome::NotTried;
            entry.result.message = _("its IP address is not known");
            // Such a device was never started, so its result has no end time or duration, and the
            // listener gets OnDeviceEnded without an OnDeviceStarted before it.
            RecordEnded(entry);
            device->SetSelected(false, true);
            skipped = true;
            continue;
        }
        next = device;
        break;
    }
    if (skipped && !m_UnknownAddressShown && IsOneAtATime()) {
        m_UnknownAddressShown = true;
        Tell(_("Some of the devices are not updated because their IP address is not known"));
    }
    return next;
}

// Finds the entry of a device or creates it with the device's present data, so the results survive
// the device itself. The reference returned holds only until the next call, which may make m_Run
// grow.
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
    entry.result.platform = device->GetPlatform();
    entry.result.firmwareBefore = device->GetFirmware();
    entry.result.image = m_ImageInfo;
    m_Run.push_back(entry);
    return m_Run.back();
}

void bxUpdateSocket::FinishTransfer(Slot& slot, const bxReceivedDatagram* reply)
{
    // The transfer is moved out first: EndDevice can clear m_Slots, and the outcome, host and
    // message are still needed here. The empty slot also no longer counts as running or receives
    // replies.
    std::unique_ptr<bxDeviceTransfer> transfer = std::move(slot.transfer);
    const int entry = slot.entry;
    slot.entry = -1;
    // The next device waits for what this one's countdown had left.
    slot.countdown = transfer->GetCountdown();
    RunEntry& record = m_Run[size_t(entry)];
    record.blocksAcknowledged = transfer->GetBlocksAcknowledged();
    bxUpdateDevice* device = transfer->GetDevice();
    if (reply) {
        // A device coming back from an update only shows its new firmware,
        // also when it came back on another address.
        if (device)
            ShowReportedFirmware(*device, bxInfoReply::Parse(*reply));
        else
            ApplyReportedFirmware(reply->GetSource(), bxInfoReply::Parse(*reply));
    }
    record.result.firmwareAfter = transfer->GetFirmwareAfter();
    const bxUpdateOutcome outcome = transfer->GetOutcome();
    // These three outcomes are explained in notes gathered for the end of the run, so a message
    // does not interrupt it for each device.
    if (outcome == bxUpdateOutcome::Unconfirmed)
        m_RunNotes.push_back(wxString::Format(
            _("The update of %s (%s) was not confirmed by the device: check its firmware version."),
            record.result.name, transfer->GetHost()));
    else if (outcome == bxUpdateOutcome::Current)
        m_RunNotes.push_back(wxString::Format(_("%s (%s) already reports %s: it was not updated."),
                                              record.result.name, transfer->GetHost(), m_ExpectedFirmware));
    else if (outcome == bxUpdateOutcome::Mismatch)
        m_RunNotes.push_back(wxString::Format(_("%s (%s) reports %s after the update, not %s."), record.result.name,
                                              transfer->GetHost(), transfer->GetFirmwareAfter(),
                                              m_ExpectedFirmware));
    EndDevice(entry, outcome, transfer->GetMessage(), device);
}

// Records the outcome, then decides whether the run goes on. After Failed or Mismatch with
// m_KeepGoing off, a run with one transfer at a time ends at once through Fail, while a parallel
// run only stops starting devices and lets the running transfers finish.
void bxUpdateSocket::EndDevice(int entry, bxUpdateOutcome outcome, const wxString& message, bxUpdateDevice* device)
{
    RunEntry& record = m_Run[size_t(entry)];
    record.result.outcome = outcome;
    if (outcome != bxUpdateOutcome::Updated && outcome != bxUpdateOutcome::Unconfirmed &&
        outcome != bxUpdateOutcome::Current)
        record.result.message = message;
    // Must come before the switch: Fail leads to FinishRun, which records the entries not yet
    // marked as ended and would otherwise record this one as well.
    RecordEnded(record);

    switch (outcome) {
    case bxUpdateOutcome::Updated:
    case bxUpdateOutcome::Current:
    case bxUpdateOutcome::Unconfirmed:
    case bxUpdateOutcome::NotSuitable:
        // Served: the next pick takes the next one. Devices not updated stay
        // selected, so the user can start again.
        if (device)
            device->SetSelected(false, true);
        if (outcome == bxUpdateOutcome::NotSuitable && IsOneAtATime() && !m_NotSuitableShown) {
            m_NotSuitableShown = true;
            Tell(_("Some of the devices are not updated because the selected firmware is not suitable for them"));
        }
        break;
    case bxUpdateOutcome::Mismatch:
        // As a failure, but named in the notes at the run's end rather than
        // in a box of its own.
        if (!m_KeepGoing) {
            if (IsOneAtATime())
                return Fail(message);
            m_StartsStopped = true;
        }
        break;
    case bxUpdateOutcome::Failed:
        if (IsOneAtATime()) {
            // Shown here because Fail gives no message of its own while a run is active.
            Tell(message);
            if (!m_KeepGoing)
                return Fail(message);
        } else if (!m_KeepGoing) {
            m_StartsStopped = true;  // the transfers that run go on
        }
        break;
    default:
        break;
    }
}

void bxUpdateSocket::RecordEnded(RunEntry& entry)
{
    entry.ended = true;
    // Devices that were skipped or not reached have no start time, so a duration computed for them
    // would be meaningless.
    if (entry.started) {
        entry.result.endedMs = bxNowUtcMilliseconds();
        entry.result.seconds = (SteadyMilliseconds() - entry.steadyStartMs) / 1000.0;
    }
    if (m_Journal)
        m_Journal->Append(entry.result);
    // The listener hears of the devices the run came to; the others are in
    // the results at its end.
    if (m_Listener && entry.tried)
        m_Listener->OnDeviceEnded(entry.result);
}

// Both conditions are needed: an empty set of slots may only mean that countdowns are running, and
// stopped starts may still leave transfers at work.
void bxUpdateSocket::EndRunIfDone()
{
    if (!m_RunActive || !m_StartsStopped)
        return;
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return;
    EndRun();
}

// Ends the current activity because of an error. Within a run the device's end has already been
// recorded and told, so only the notes follow; outside a run, as after a MAC command without an
// answer, the message is shown here.
void bxUpdateSocket::Fail(const wxString& message)
{
    const bool inRun = m_RunActive;
    m_State = ST_IDLE;
    if (inRun) {
        // The message was given with the device's end.
        if (!m_Slots.empty())
            m_Countdown = m_Slots[0].countdown;
        m_Slots.clear();
        ReportRunNotes();
        FinishRun();
        return;
    }
    Tell(message);
    ReportRunNotes();
}

void bxUpdateSocket::EndRun()
{
    // The state is idle before anyone is told of the end, so a listener can start something new
    // from OnRunEnded.
    m_State = ST_IDLE;
    if (!m_Slots.empty())
        m_Countdown = m_Slots[0].countdown;
    m_Slots.clear();
    if (IsOneAtATime())
        ReportRunNotes();
    else if (!m_Listener)  // a listener gives its own account of the run
        ReportRunSummary();
    FinishRun();
}

void bxUpdateSocket::FinishRun()
{
    if (!m_RunActive)
        return;
    // Cleared before the callbacks, so a nested call to FinishRun or AbortUpdate returns at once
    // and the end is reported once.
    m_RunActive = false;
    // The devices the run did not come to are in the journal too.
    for (RunEntry& entry : m_Run)
        if (!entry.ended)
            RecordEnded(entry);
    if (m_Listener)
        m_Listener->OnRunEnded(GetRunResults());
}

std::vector<bxUpdateRecord> bxUpdateSocket::GetRunResults() const
{
    std::vector<bxUpdateRecord> results;
    for (const RunEntry& entry : m_Run)
        results.push_back(entry.result);
    return results;
}

// Drops the running transfers and records their devices as interrupted, without showing a message.
// Devices not yet reached are recorded by FinishRun, and nothing is deselected, so the user can
// start again.
void bxUpdateSocket::AbortUpdate()
{
    if (!m_RunActive)
        return;
    for (Slot& slot : m_Slots)
        if (slot.transfer) {
            // Read before slot.entry is reset to -1, which would not be a valid index into m_Run.
            RunEntry& entry = m_Run[size_t(slot.entry)];
            slot.transfer.reset();
            slot.entry = -1;
            entry.result.outcome = bxUpdateOutcome::Interrupted;
            entry.result.message = _("the update was interrupted");
            RecordEnded(entry);
        }
    m_Slots.clear();
    m_State = ST_IDLE;
    FinishRun();
}

bxUpdateSocket::Slot* bxUpdateSocket::SlotFor(uint32_t address)
{
    for (Slot& slot : m_Slots)
        if (slot.transfer && slot.transfer->GetAddress() == address)
            return &slot;
    return nullptr;
}

// Picks the transfer an info reply is meant for. During the platform check the source address
// decides; after the update the transfer itself judges whether the reply is from its device. A
// reply from a device that is still being erased or written matches neither case and is dropped by
// HandleInfoReply.
bxUpdateSocket::Slot* bxUpdateSocket::SlotForInfoReply(const bxReceivedDatagram& reply)
{
    Slot* byAddress = SlotFor(reply.GetSource());
    if (byAddress && byAddress->transfer->GetState() == ST_CHECK_PLATFORM)
        return byAddress;
    // A device may come back from its update on another address; another
    // device's reply never ends the wait.
    for (Slot& slot : m_Slots)
        if (slot.transfer && slot.transfer->IsAwaitingReport() && slot.transfer->IsFromDevice(reply))
            return &slot;
    return nullptr;
}

// Notes state and offset of each running transfer, for ReportChanges to compare with later.
std::vector<bxUpdateSocket::Snapshot> bxUpdateSocket::TakeSnapshot() const
{
    std::vector<Snapshot> snapshot;
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            snapshot.push_back({slot.transfer.get(), slot.transfer->GetState(), slot.transfer->GetWriteOffset()});
    return snapshot;
}

void bxUpdateSocket::ReportChanges(const std::vector<Snapshot>& before)
{
    if (!m_Listener)
        return;
    for (const Slot& slot : m_Slots) {
        const bxDeviceTransfer* transfer = slot.transfer.get();
        if (!transfer)
            continue;
        // The stored pointer serves only to recognise a transfer and is not dereferenced, as the
        // transfer may have ended since the snapshot. Ended transfers are no longer in a slot, so
        // nothing is reported for them here.
        const auto was = std::find_if(before.begin(), before.end(),
                                      [transfer](const Snapshot& shot) { return shot.transfer == transfer; });
        if (was == before.end())
            continue;  // started meanwhile: already told
        const bxTransferState state = transfer->GetState();
        if (state != was->state)
            m_Listener->OnPhase(transfer->GetAddress(), state);
        // ST_DISCONNECTING counts as well, so the final offset is still reported when the last
        // block also changes the state. The offset is capped at the image size: 1024 for an image
        // of 1000 bytes is told as 1000 of 1000.
        const bool writing = state == ST_WRITING || state == ST_DISCONNECTING;
        if (writing && transfer->GetWriteOffset() != was->offset)
            m_Listener->OnProgress(transfer->GetAddress(), std::min(transfer->GetWriteOffset(), m_ImageSize),
                                   m_ImageSize);
    }
}

void bxUpdateSocket::ReportRunNotes()
{
    if (m_RunNotes.empty())
        return;
    wxString text;
    for (const wxString& line : m_RunNotes)
        text += (text.empty() ? "" : "\n") + line;
    // Emptied before Tell, so a call made while the message is open finds nothing to repeat.
    m_RunNotes.clear();
    Tell(text);
}

// Shows one message with the devices grouped by outcome, leaving out empty groups. The notes are
// discarded first because the groups cover the same outcomes. Only failures and mismatches carry
// their message, as the other titles already give the reason.
void bxUpdateSocket::ReportRunSummary()
{
    m_RunNotes.clear();
    struct Group {
        bxUpdateOutcome outcome;
        wxString title;
        wxString names;
    };
    Group groups[] = {{bxUpdateOutcome::Updated, _("Updated:"), wxString()},
                      {bxUpdateOutcome::Current, _("Already running the expected firmware (not updated):"), wxString()},
                      {bxUpdateOutcome::Unconfirmed, _("Not confirmed by the device (check its firmware version):"),
                       wxString()},
                      {bxUpdateOutcome::Mismatch, _("Reporting another firmware than expected after the update:"),
                       wxString()},
                      {bxUpdateOutcome::NotSuitable, _("Not suitable for the firmware:"), wxString()},
                      {bxUpdateOutcome::Failed, _("Failed:"), wxString()},
                      {bxUpdateOutcome::NotTried, _("Not tried:"), wxString()}};
    for (const RunEntry& entry : m_Run)
        for (Group& group : groups)
            if (group.outcome == entry.result.outcome) {
                wxString line = entry.result.name + " (" + entry.result.addressText + ")";
                if (!entry.result.message.empty() && (entry.result.outcome == bxUpdateOutcome::Failed ||
                                                      entry.result.outcome == bxUpdateOutcome::Mismatch))
                    line += ": " + entry.result.message;
                group.names += "\n    " + line;
            }
    wxString text;
    for (const Group& group : groups)
        if (!group.names.empty())
            text += (text.empty() ? "" : "\n") + group.title + group.names;
    if (!text.empty())
        Tell(text);
}

// --- The transfers' replies: each goes to the transfer of its sender ---

void bxUpdateSocket::HandleConnectAck(const bxReceivedDatagram& datagram)
{
    // An acknowledgement from an address without a running transfer, such as one arriving after
    // the transfer ended, is ignored. The other acknowledgements are handled the same way.
    if (Slot* slot = SlotFor(datagram.GetSource()))
        slot->transfer->OnConnectAck();
}

void bxUpdateSocket::HandleEraseAck(const bxReceivedDatagram& datagram)
{
    if (Slot* slot = SlotFor(datagram.GetSource()))
        slot->transfer->OnEraseAck();
}

void bxUpdateSocket::HandleWriteAck(const bxReceivedDatagram& datagram)
{
    if (Slot* slot = SlotFor(datagram.GetSource()))
        slot->transfer->OnWriteAck();
}

void bxUpdateSocket::HandleFinishAck(const bxReceivedDatagram& datagram)
{
    if (Slot* slot = SlotFor(datagram.GetSource()))
        slot->transfer->OnFinishAck();
}

// Counts down the calls that SetMacAndSerial allowed in m_Retries; the command is not sent again.
// m_MacSerialPending is left set, so a late answer is still accepted until AgeOpenRequests closes
// the window, and the listener may then hear a second outcome after NoAnswer.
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
