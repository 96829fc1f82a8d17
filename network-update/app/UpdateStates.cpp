/*
 * Collects the newest state text per device address while a run reports, and writes the texts to
 * the devices in Apply. Except for BeginRun, the reporting methods only fill m_Pending, so several
 * reports between two Apply calls shrink to the last one. m_Steps remembers each device's current
 * step, which decides whether progress still counts.
 */
#include "app/UpdateStates.h"

#include "Object/Pool.h"
#include "common/endpoint/UpdateDevice.h"

#include <wx/intl.h>

// Devices that are not selected get an empty text, which wipes what an earlier run left on them.
void bxUpdateStates::BeginRun()
{
    m_Pending.clear();
    m_Steps.clear();
    for (bxObjectWithProperties* object : m_Pool.GetObjects()) {
        auto* device = dynamic_cast<bxUpdateDevice*>(object);
        if (device)
            m_Pending[device->GetAddress()] = device->IsSelected() ? _("waiting") : wxString();
    }
    Apply();
}

void bxUpdateStates::OnPhase(uint32_t address, bxEndpointState state)
{
    // Recorded even for a state without text: the device has left its previous step, and late
    // progress must not count as writing.
    m_Steps[address] = state;
    const wxString text = StepText(state);
    if (!text.empty())
        m_Pending[address] = text;
}

void bxUpdateStates::OnProgress(uint32_t address, uint32_t written, uint32_t size)
{
    // The run reports the last acknowledgements while finishing too.
    const auto step = m_Steps.find(address);
    if (step != m_Steps.end() && step->second == ST_WRITING)
        m_Pending[address] = WritingText(written, size);
}

void bxUpdateStates::OnDeviceEnded(const bxUpdateRecord& record)
{
    // Forgetting the step keeps later progress reports from overwriting the result.
    m_Steps.erase(record.address);
    m_Pending[record.address] = ResultText(record);
}

// Sets the results once more from the full list; a device that already shows its result is passed
// over in Apply.
void bxUpdateStates::OnRunEnded(const std::vector<bxUpdateRecord>& results)
{
    m_Steps.clear();
    for (const bxUpdateRecord& record : results)
        m_Pending[record.address] = ResultText(record);
}

void bxUpdateStates::Apply()
{
    if (m_Pending.empty())
        return;
    for (bxObjectWithProperties* object : m_Pool.GetObjects()) {
        auto* device = dynamic_cast<bxUpdateDevice*>(object);
        if (!device)
            continue;
        const auto pending = m_Pending.find(device->GetAddress());
        // An unchanged text sends no event, which spares listeners a needless update.
        if (pending == m_Pending.end() || device->GetUpdateState() == pending->second)
            continue;
        device->SetUpdateState(pending->second);
        device->SendEvent(bxEVT_PROPERTY_CHANGED, nullptr, -1, wxString());
    }
    // Texts for addresses that no device in the pool has are dropped here as well.
    m_Pending.clear();
}

wxString bxUpdateStates::StepText(bxEndpointState state)
{
    switch (state) {
    case ST_CHECK_PLATFORM:
        return _("checking");
    case ST_CONNECTING:
    case ST_CONNECTED:
        return _("connecting");
    case ST_ERASING:
        return _("erasing");
    case ST_WRITING:
        // Zero of one gives "writing 0%" until the first progress arrives.
        return WritingText(0, 1);
    case ST_DISCONNECTING:
        return _("finishing");
    case ST_FINISHED:
    case ST_WAITING_FOR_SETTINGS:
        return _("restarting");
    default:
        return wxString();
    }
}

wxString bxUpdateStates::WritingText(uint32_t written, uint32_t size)
{
    // Rounded down, so 1,999 of 2,000 still reads 99. The product is made in 64 bits, and a size
    // of 0 gives 0.
    const unsigned percent = size ? unsigned(uint64_t(written) * 100 / size) : 0;
    return wxString::Format(_("writing %u%%"), percent);
}

wxString bxUpdateStates::ResultText(const bxUpdateRecord& record)
{
    // Only a failure with a message shows its reason; other outcomes, and a failure without one,
    // use the general text.
    if (record.outcome == bxUpdateOutcome::Failed && !record.message.empty())
        return wxString::Format(_("failed: %s"), record.message);
    return bxUpdateOutcomeText(record.outcome);
}
