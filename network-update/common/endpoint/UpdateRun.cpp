/*
 * Takes one firmware image to the selected devices, each through a bxDeviceTransfer that occupies
 * a slot. Start sets the run up; each Tick moves the transfers on, counts free slots down and
 * starts the next untried device. Replies reach their transfer through Route or OnInfoReply. An
 * ended transfer goes through FinishTransfer and EndDevice, which record it and decide whether the
 * run continues. m_Run holds a record for each device the run has seen, and the slots refer to it
 * by index. End, Fail and Abort all close the run through Finish.
 */
#include "common/endpoint/UpdateRun.h"

#include "common/endpoint/UserInterface.h"

#include "common/endpoint/Discovery.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/PromptQueue.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/InfoReply.h"
#include "common/support/UpdateJournal.h"

#include "Object/Pool.h"

#include <wx/intl.h>

#include <algorithm>
#include <unordered_set>

bxUpdateRun::bxUpdateRun(bxEndpointContext& context, bxDiscovery& discovery)
    : m_Context(context), m_Discovery(discovery)
{
}

bxUpdateRun::~bxUpdateRun() = default;

// Takes effect with the next run, because Begin copies the number into m_RunParallel.
void bxUpdateRun::SetParallelTransfers(int count) { m_Parallel = std::clamp(count, 1, MAX_PARALLEL_TRANSFERS); }

bool bxUpdateRun::Start(const bxFirmwareImage& image)
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    // The machine is shared with the endpoint's other activities, so a run starts only from idle.
    if (machine.state != ST_IDLE || image.IsEmpty())
        return false;
    // Stored before Begin, because the records EntryFor makes there describe the image from
    // m_Image.
    m_Image = image;
    Begin();
    machine.state = ST_NEXT_DEVICE;
    return true;
}

bxEndpointState bxUpdateRun::GetState() const
{
    // With one device at a time the caller sees that transfer's own step; otherwise, and between
    // two devices, it sees the state of the shared machine.
    if (m_Active && IsOneAtATime() && !m_Slots.empty() && m_Slots[0].transfer)
        return m_Slots[0].transfer->GetState();
    return m_Context.GetMachine().state;
}

bxUpdateDevice* bxUpdateRun::GetCurrentDevice() const
{
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return slot.transfer->GetDevice();
    return nullptr;
}

// Remains known after ForgetDevice, when GetCurrentDevice may have no device to return, since the
// transfer keeps the address itself.
uint32_t bxUpdateRun::GetCurrentDeviceAddress() const
{
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return slot.transfer->GetAddress();
    return 0;
}

int bxUpdateRun::GetRunningTransfers() const
{
    return int(std::count_if(m_Slots.begin(), m_Slots.end(), [](const Slot& slot) { return bool(slot.transfer); }));
}

bxUpdateRun::Progress bxUpdateRun::GetProgress() const
{
    Progress progress;
    uint64_t acknowledged = 0;
    for (const RunEntry& entry : m_Run) {
        progress.done += entry.ended;
        // Counts devices not yet picked; one that is running is in neither done nor left.
        progress.left += !entry.tried;
        acknowledged += entry.blocksAcknowledged;
    }
    // Blocks of running transfers are added from the slots, because a record gets its count only
    // in FinishTransfer. No block is counted twice, as the transfer has left its slot by then.
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            acknowledged += slot.transfer->GetBlocksAcknowledged();
    progress.running = size_t(GetRunningTransfers());
    // Every device counts with the whole image, so one that is skipped or fails holds the
    // percentage below 100. With 2 devices and 100 blocks, one device done and the other at block
    // 50 gives 150 x 100 / 200 = 75. An empty run has all = 0 and shows 0.
    const uint64_t all = uint64_t(m_Image.Blocks()) * m_Run.size();
    progress.percent = all ? int(acknowledged * 100 / all) : 0;
    if (!m_Slots.empty() && m_Slots[0].transfer)
        progress.writeOffset = m_Slots[0].transfer->GetWriteOffset();
    return progress;
}

// The transfers send through this method, as the run is the Host they are constructed with.
bool bxUpdateRun::SendTo(const void* data, size_t length, const wxString& host)
{
    return m_Context.Send(data, length, host);
}

// --- The run ---

void bxUpdateRun::Begin()
{
    m_NotSuitableShown = false;
    m_UnknownAddressShown = false;
    m_RunNotes.clear();
    m_Run.clear();
    for (bxUpdateDevice* device : m_Discovery.SelectedDevices())
        EntryFor(device);
    // Fixed for the whole run, so that the number of slots and the way of reporting stay the same
    // until its end.
    m_RunParallel = m_Parallel;
    // Emptied before the resize, so that no slot keeps a transfer, an entry or a countdown from an
    // earlier run.
    m_Slots.clear();
    m_Slots.resize(size_t(m_RunParallel));
    // The first device waits for what the endpoint's last activity left of
    // its countdown.
    m_Slots[0].countdown = m_Context.GetMachine().countdown;
    m_StartsStopped = false;
    m_Stopping = false;
    m_Active = true;
    if (bxEndpointListener* listener = m_Context.GetListener())
        listener->OnRunStarted();
}

void bxUpdateRun::Tick()
{
    // Taken before anything moves, so that ReportChanges can tell the listener what this tick
    // changed.
    const std::vector<Snapshot> before = TakeSnapshot();
    if (!m_Active)
        Begin();  // the state was set to a run's from outside
    // By index: a failure that ends the run takes the places away.
    for (size_t i = 0; m_Active && i < m_Slots.size(); ++i) {
        Slot& slot = m_Slots[i];
        // A slot does one thing per tick. When its transfer ends, the countdown begins at the next
        // tick, and a transfer started here gets its first Tick at the next one.
        if (slot.transfer) {
            slot.transfer->Tick();
            if (slot.transfer->HasEnded())
                FinishTransfer(slot, nullptr);
        } else if (slot.countdown > 0) {
            // A countdown of 2 goes to 1, then to 0, and the third tick starts the device.
            --slot.countdown;
        } else if (!m_StartsStopped) {
            StartNextDevice(slot);
        }
    }
    if (m_Active)
        AskForReturningDevices();
    // Also ends a run with nothing to update: StartNextDevice has just set m_StartsStopped and no
    // slot holds a transfer.
    EndIfDone();
    ReportChanges(before);
}

// Keeps the return sweep going while at least one transfer polls for the report of a device that
// was found through a scan target, and ends it otherwise. The addresses of transfers not waiting
// for a report are handed to the sweep as busy.
void bxUpdateRun::AskForReturningDevices()
{
    bool awaited = false;
    std::unordered_set<uint32_t> busy;
    for (const Slot& slot : m_Slots) {
        if (!slot.transfer)
            continue;
        if (!slot.transfer->IsAwaitingReport()) {
            busy.insert(slot.transfer->GetAddress());
            continue;
        }
        // The device may have been forgotten meanwhile; its transfer then no longer calls for a
        // sweep.
        const bxUpdateDevice* device = slot.transfer->GetDevice();
        if (slot.transfer->IsPollingForReport() && device && device->IsFoundThroughTarget())
            awaited = true;
    }
    if (awaited)
        m_Discovery.RunReturnSweep(busy);
    else
        m_Discovery.EndReturnSweep();
}

void bxUpdateRun::StartNextDevice(Slot& slot)
{
    bxUpdateDevice* device = NextDeviceToUpdate();
    if (!device) {
        m_StartsStopped = true;  // nothing left to start
        return;
    }
    RunEntry& entry = EntryFor(device);
    // The slot keeps an index because m_Run can grow during the run, when a newly selected device
    // gets its record, and growing moves the records.
    const int index = int(&entry - m_Run.data());
    // Marked before anything can fail: a failed device stays selected, and without the mark the
    // next pick would return it again.
    entry.tried = true;
    // The device as it is now: its texts may have changed since the run began.
    entry.result.name = device->GetName();
    entry.result.firmwareBefore = device->GetFirmware();
    entry.started = true;
    entry.result.startedMs = bxNowUtcMilliseconds();
    // The wall-clock time above is for the record; this steady reading is for the duration, which
    // a change of the system clock must not distort.
    entry.steadyStartMs = m_Context.SteadyMilliseconds();
    bxEndpointListener* listener = m_Context.GetListener();
    if (listener)
        listener->OnDeviceStarted(entry.result);
    // Two devices answer from this address: blocks could go to either.
    if (device->HasAddressConflict())
        return EndDevice(index, bxUpdateOutcome::Failed, device->DescribeAddressConflict(), device);

    slot.entry = index;
    slot.transfer = std::make_unique<bxDeviceTransfer>(static_cast<bxDeviceTransfer::Host&>(*this), *device,
                                                       m_SettingsWaitLimit, m_ExpectedFirmware);
    slot.transfer->Start();
    slot.countdown = 0;
    if (listener)
        listener->OnPhase(device->GetAddress(), ST_CHECK_PLATFORM);
}

// Reads the selection anew at each pick. A device selected during the run therefore joins it, and
// one deselected before its turn is passed over.
bxUpdateDevice* bxUpdateRun::NextDeviceToUpdate()
{
    bool skipped = false;
    bxUpdateDevice* next = nullptr;
    for (bxUpdateDevice* device : m_Discovery.SelectedDevices()) {
        RunEntry& entry = EntryFor(device);
        if (entry.tried)
            continue;
        if (device->GetAddress() == 0) {
            // Without an address the device cannot be reached: skip it
            // rather than pick it again at every tick.
            entry.tried = true;
            // The entry is tried but not started, so RecordEnded reports it to the listener
            // without filling in an end time or a duration.
            entry.result.outcome = bxUpdateOutcome::NotTried;
            entry.result.message = _("its IP address is not known");
            RecordEnded(entry);
            device->SetSelected(false, true);
            skipped = true;
            continue;
        }
        next = device;
        break;
    }
    // Shown once per run. With several transfers the summary lists these devices under "Not tried"
    // instead.
    if (skipped && !m_UnknownAddressShown && IsOneAtATime()) {
        m_UnknownAddressShown = true;
        m_Context.Tell(_("Some of the devices are not updated because their IP address is not known"));
    }
    return next;
}

// Finds the device's record or makes one from its present values. The reference holds only until
// the next record is added, as m_Run may then move. Selected devices get their records in Begin,
// so those not reached also appear in the results.
bxUpdateRun::RunEntry& bxUpdateRun::EntryFor(bxUpdateDevice* device)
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
    // The image details are copied into each record, so a record describes the update without the
    // run.
    entry.result.image.file = wxString::FromUTF8(m_Image.FileName().c_str());
    entry.result.image.size = m_Image.Size();
    entry.result.image.crc32 = m_Image.Checksum();
    entry.result.image.known = !m_Image.IsEmpty();
    m_Run.push_back(entry);
    return m_Run.back();
}

// Frees the slot of an ended transfer and completes its record. The reply is given only when the
// transfer ended on a device's report after its update.
void bxUpdateRun::FinishTransfer(Slot& slot, const bxReceivedDatagram* reply)
{
    // Taken out of the slot first: EndDevice can lead to Fail, which clears m_Slots and with it
    // the slot this method was given. The transfer must survive that, and the slot is not touched
    // after the countdown is stored.
    std::unique_ptr<bxDeviceTransfer> transfer = std::move(slot.transfer);
    const int entry = slot.entry;
    slot.entry = -1;
    // The next device waits for what this one's countdown had left.
    slot.countdown = transfer->GetCountdown();
    RunEntry& record = m_Run[size_t(entry)];
    // From here GetProgress counts these blocks through the record, as the slot no longer holds
    // the transfer.
    record.blocksAcknowledged = transfer->GetBlocksAcknowledged();
    bxUpdateDevice* device = transfer->GetDevice();
    if (reply) {
        // A device coming back from an update only shows its new firmware,
        // also when it came back on another address.
        if (device)
            m_Discovery.ShowReportedFirmware(*device, bxInfoReply::Parse(*reply));
        else
            m_Discovery.ApplyReportedFirmware(reply->GetSource(), bxInfoReply::Parse(*reply));
    }
    // Set before EndDevice, which writes the record to the journal and passes it to the listener.
    record.result.firmwareAfter = transfer->GetFirmwareAfter();
    const bxUpdateOutcome outcome = transfer->GetOutcome();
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

// Records the outcome and then decides about the selection, the user's messages and the rest of
// the run. StartNextDevice also calls it directly, for a device that never got a transfer.
void bxUpdateRun::EndDevice(int entry, bxUpdateOutcome outcome, const wxString& message, bxUpdateDevice* device)
{
    RunEntry& record = m_Run[size_t(entry)];
    record.result.outcome = outcome;
    // The other three outcomes leave the record's message alone, so their text does not appear as
    // a reason for failure.
    if (outcome != bxUpdateOutcome::Updated && outcome != bxUpdateOutcome::Unconfirmed &&
        outcome != bxUpdateOutcome::Current)
        record.result.message = message;
    // Must come before the switch: Fail closes the run there, and Finish would otherwise find this
    // entry still open and hand out results without its times.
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
        // With several transfers these devices are named in the summary, so no box is raised.
        if (outcome == bxUpdateOutcome::NotSuitable && IsOneAtATime() && !m_NotSuitableShown) {
            m_NotSuitableShown = true;
            m_Context.Tell(
                _("Some of the devices are not updated because the selected firmware is not suitable for them"));
        }
        break;
    case bxUpdateOutcome::Mismatch:
        // As a failure, but named in the notes at the run's end rather than
        // in a box of its own.
        if (!m_KeepGoing) {
            // One at a time, nothing else is running and the run can end here. With several
            // transfers only new starts are stopped, and EndIfDone closes the run after the last
            // transfer.
            if (IsOneAtATime())
                return Fail();
            m_StartsStopped = true;
        }
        break;
    case bxUpdateOutcome::Failed:
        // A failure gets its own message in this mode even when the run keeps going. The device
        // stays selected, but its tried mark keeps this run from picking it again.
        if (IsOneAtATime()) {
            m_Context.Tell(message);
            if (!m_KeepGoing)
                return Fail();
        } else if (!m_KeepGoing) {
            m_StartsStopped = true;  // the transfers that run go on
        }
        break;
    default:
        break;
    }
}

// Closes a record: completes the times, then passes it to the journal and the listener. The
// outcome and message must be set beforehand, because both receive the record as it stands. The
// ended mark keeps Finish from recording it a second time.
void bxUpdateRun::RecordEnded(RunEntry& entry)
{
    entry.ended = true;
    if (entry.started) {
        entry.result.endedMs = bxNowUtcMilliseconds();
        // Milliseconds to seconds: 12500 ms are stored as 12.5.
        entry.result.seconds = (m_Context.SteadyMilliseconds() - entry.steadyStartMs) / 1000.0;
    }
    if (m_Journal)
        m_Journal->Append(entry.result);
    // The listener hears of the devices the run came to; the others are in
    // the results at its end.
    bxEndpointListener* listener = m_Context.GetListener();
    if (listener && entry.tried)
        listener->OnDeviceEnded(entry.result);
}

void bxUpdateRun::EndIfDone()
{
    // Two conditions end a run: no further device will be started, and no slot still holds a
    // transfer.
    if (!m_Active || !m_StartsStopped)
        return;
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            return;
    End();
}

// Ends the run early after a failure with one device at a time. Devices not reached are recorded
// by Finish and stay selected.
void bxUpdateRun::Fail()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    machine.state = ST_IDLE;
    // Handed back to the shared machine, so that the next activity still waits out what is left;
    // Begin reads it from there. It has to be read before the slots are cleared.
    if (!m_Slots.empty())
        machine.countdown = m_Slots[0].countdown;
    m_Slots.clear();
    ReportRunNotes();
    Finish();
}

void bxUpdateRun::End()
{
    bxEndpointMachine& machine = m_Context.GetMachine();
    machine.state = ST_IDLE;
    if (!m_Slots.empty())
        machine.countdown = m_Slots[0].countdown;
    m_Slots.clear();
    // One at a time, the user has been told of failures as they came and gets only the collected
    // notes. With several transfers a summary covers all outcomes, if it is wanted.
    if (IsOneAtATime())
        ReportRunNotes();
    else if (m_SummaryShown)
        ReportRunSummary();
    Finish();
}

void bxUpdateRun::Finish()
{
    if (!m_Active)
        return;
    // Cleared before the records go out, so a listener that calls Stop or Abort from here finds no
    // active run.
    m_Active = false;
    // The devices the run did not come to are in the journal too.
    for (RunEntry& entry : m_Run)
        if (!entry.ended)
            RecordEnded(entry);
    if (bxEndpointListener* listener = m_Context.GetListener())
        listener->OnRunEnded(GetResults());
}

std::vector<bxUpdateRecord> bxUpdateRun::GetResults() const
{
    std::vector<bxUpdateRecord> results;
    for (const RunEntry& entry : m_Run)
        results.push_back(entry.result);
    return results;
}

// Drops the running transfers at once, in whatever step they are, and records their devices as
// interrupted. It shows neither notes nor summary. The devices keep their selection, and no
// countdown is handed back to the machine.
void bxUpdateRun::Abort()
{
    if (!m_Active)
        return;
    for (Slot& slot : m_Slots)
        if (slot.transfer) {
            // The index is read before the slot gives it up two lines below.
            RunEntry& entry = m_Run[size_t(slot.entry)];
            slot.transfer.reset();
            slot.entry = -1;
            entry.result.outcome = bxUpdateOutcome::Interrupted;
            entry.result.message = _("the update was interrupted");
            RecordEnded(entry);
        }
    m_Slots.clear();
    m_Context.GetMachine().state = ST_IDLE;
    Finish();
}

// Ends the run gently: no further device starts, and transfers that have reached the erase go on
// to their end, since their devices no longer hold a complete firmware. Abort is the immediate
// way.
void bxUpdateRun::Stop()
{
    if (!m_Active)
        return;
    m_Stopping = true;
    m_StartsStopped = true;
    for (Slot& slot : m_Slots) {
        // This relies on the order of the state values: ST_CHECK_PLATFORM, ST_CONNECTING and
        // ST_CONNECTED (3 to 5) are dropped, ST_ERASING (6) and later go on.
        if (!slot.transfer || slot.transfer->GetState() >= ST_ERASING)
            continue;
        // Checked or connected, nothing erased: the device keeps its firmware.
        RunEntry& entry = m_Run[size_t(slot.entry)];
        slot.countdown = slot.transfer->GetCountdown();
        slot.transfer.reset();
        slot.entry = -1;
        entry.result.outcome = bxUpdateOutcome::NotTried;
        entry.result.message = _("the run was stopped before its erase");
        RecordEnded(entry);
    }
    // Only the reason is set here; Finish records these entries, so the journal receives them with
    // it.
    for (RunEntry& entry : m_Run)
        if (!entry.tried && entry.result.message.empty())
            entry.result.message = _("the run was stopped");
    // Ends the run now if no transfer was past the erase; otherwise a later Tick or reply does.
    EndIfDone();
}

std::vector<wxString> bxUpdateRun::DevicesInProgress() const
{
    std::vector<wxString> devices;
    for (const Slot& slot : m_Slots)
        if (slot.transfer) {
            const bxUpdateRecord& result = m_Run[size_t(slot.entry)].result;
            devices.push_back(result.name + " (" + result.addressText + ")");
        }
    return devices;
}

// To be called before a device is destroyed, as transfers and records hold plain pointers to it.
// Clearing the record's pointer also keeps EntryFor from matching a new device that happens to get
// the same memory address.
void bxUpdateRun::ForgetDevice(const bxObjectWithReference* device)
{
    for (Slot& slot : m_Slots)
        if (slot.transfer && slot.transfer->GetDevice() == device)
            slot.transfer->ForgetDevice();  // its transfer goes on by address
    for (RunEntry& entry : m_Run)
        if (entry.device == device)
            entry.device = nullptr;
}

void bxUpdateRun::ForgetDevices()
{
    for (Slot& slot : m_Slots)
        if (slot.transfer)
            slot.transfer->ForgetDevice();
    for (RunEntry& entry : m_Run)
        entry.device = nullptr;
}

// --- The transfers' replies: each goes to the transfer of its sender ---

bxUpdateRun::Slot* bxUpdateRun::SlotFor(uint32_t address)
{
    for (Slot& slot : m_Slots)
        if (slot.transfer && slot.transfer->GetAddress() == address)
            return &slot;
    return nullptr;
}

// Picks the transfer an info reply is meant for. During the platform check the sender's address
// decides; after an update the transfer itself judges whether the reply comes from its device. A
// reply that fits neither case gives null and changes nothing in the run.
bxUpdateRun::Slot* bxUpdateRun::SlotForInfoReply(const bxReceivedDatagram& reply)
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

// Shared path of the four acknowledgements: finds the transfer by the sender's address, lets the
// handler act and reports what changed. An acknowledgement from any other address is ignored. A
// transfer is not finished here; Tick does that when it finds it ended.
template <typename Handler>
void bxUpdateRun::Route(const bxReceivedDatagram& reply, Handler handler)
{
    if (!m_Active)
        return;
    const std::vector<Snapshot> before = TakeSnapshot();
    if (Slot* slot = SlotFor(reply.GetSource()))
        handler(*slot->transfer);
    ReportChanges(before);
    EndIfDone();
}

void bxUpdateRun::OnInfoReply(const bxReceivedDatagram& reply)
{
    if (!m_Active)
        return;
    const std::vector<Snapshot> before = TakeSnapshot();
    if (Slot* slot = SlotForInfoReply(reply)) {
        slot->transfer->OnInfoReply(reply);
        // The state is read while the slot still holds the transfer. Only a transfer that ended
        // while waiting for the settings passes the reply on, because the reply then carries the
        // firmware reported after the update; one that ended at the platform check passes null.
        if (slot->transfer->HasEnded())
            FinishTransfer(*slot, slot->transfer->GetState() == ST_WAITING_FOR_SETTINGS ? &reply : nullptr);
    }
    ReportChanges(before);
    EndIfDone();
}

void bxUpdateRun::OnConnectAck(const bxReceivedDatagram& reply)
{
    Route(reply, [](bxDeviceTransfer& transfer) { transfer.OnConnectAck(); });
}

void bxUpdateRun::OnEraseAck(const bxReceivedDatagram& reply)
{
    Route(reply, [](bxDeviceTransfer& transfer) { transfer.OnEraseAck(); });
}

void bxUpdateRun::OnWriteAck(const bxReceivedDatagram& reply)
{
    Route(reply, [](bxDeviceTransfer& transfer) { transfer.OnWriteAck(); });
}

void bxUpdateRun::OnFinishAck(const bxReceivedDatagram& reply)
{
    Route(reply, [](bxDeviceTransfer& transfer) { transfer.OnFinishAck(); });
}

// Notes the step and write offset of each running transfer, with its pointer serving only as
// identity.
std::vector<bxUpdateRun::Snapshot> bxUpdateRun::TakeSnapshot() const
{
    std::vector<Snapshot> snapshot;
    for (const Slot& slot : m_Slots)
        if (slot.transfer)
            snapshot.push_back({slot.transfer.get(), slot.transfer->GetState(), slot.transfer->GetWriteOffset()});
    return snapshot;
}

// Compares the running transfers with an earlier snapshot and tells the listener of new steps and
// written bytes. A transfer that ended in between has left its slot and is skipped here;
// RecordEnded has already told of it.
void bxUpdateRun::ReportChanges(const std::vector<Snapshot>& before)
{
    bxEndpointListener* listener = m_Context.GetListener();
    if (!listener)
        return;
    for (const Slot& slot : m_Slots) {
        const bxDeviceTransfer* transfer = slot.transfer.get();
        if (!transfer)
            continue;
        const auto was = std::find_if(before.begin(), before.end(),
                                      [transfer](const Snapshot& shot) { return shot.transfer == transfer; });
        if (was == before.end())
            continue;  // started meanwhile: already told
        const bxEndpointState state = transfer->GetState();
        if (state != was->state)
            listener->OnPhase(transfer->GetAddress(), state);
        // ST_DISCONNECTING counts too, so that an offset that moved together with the change of
        // step is still reported.
        const bool writing = state == ST_WRITING || state == ST_DISCONNECTING;
        // The offset is capped at the image size: if it stands at 1024 for an image of 1000 bytes,
        // 1000 of 1000 is reported.
        if (writing && transfer->GetWriteOffset() != was->offset)
            listener->OnProgress(transfer->GetAddress(), std::min(transfer->GetWriteOffset(), m_Image.Size()),
                                 m_Image.Size());
    }
}

void bxUpdateRun::ReportRunNotes()
{
    if (m_RunNotes.empty())
        return;
    wxString text;
    for (const wxString& line : m_RunNotes)
        text += (text.empty() ? "" : "\n") + line;
    // Emptied once joined, so that the same notes are not told twice.
    m_RunNotes.clear();
    m_Context.Tell(text);
}

void bxUpdateRun::ReportRunSummary()
{
    // Not needed here, as the groups below name the same devices with their outcomes.
    m_RunNotes.clear();
    struct Group {
        bxUpdateOutcome outcome;
        wxString title;
        wxString names;
    };
    // The order of this table is the order in the text. Interrupted has no group, since Abort
    // shows no summary.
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
                // Only these two groups show the reason in the text; the reasons of the others are
                // still in the records handed over below.
                if (!entry.result.message.empty() && (entry.result.outcome == bxUpdateOutcome::Failed ||
                                                      entry.result.outcome == bxUpdateOutcome::Mismatch))
                    line += ": " + entry.result.message;
                group.names += "\n    " + line;
            }
    wxString text;
    for (const Group& group : groups)
        if (!group.names.empty())
            text += (text.empty() ? "" : "\n") + group.title + group.names;
    if (text.empty())
        return;
    // The prompt runs later from the event loop, when a new run may have replaced m_Run, so it
    // carries its own copies of the text and the records.
    m_Context.GetPrompts().Raise([text, records = GetResults()] {
        bxGetUserInterface().ShowRunResults(text, records, nullptr);
    });
}
