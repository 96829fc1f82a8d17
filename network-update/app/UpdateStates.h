// The device list's "Update" column: where each device of the current or
// last run stands ("waiting", "erasing", "writing 45%"...), then its result
// in the words of the update record ("updated", "failed: <message>"...).
// The endpoint reports every step as it happens, up to a few thousand times
// a second with many devices at once; the texts wait here and reach the
// rows on the window's 100 ms refresh, each row once and only on change.
#pragma once

#include "common/endpoint/EndpointState.h"
#include "common/support/UpdateRecord.h"

#include <wx/string.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

class bxPool;

class bxUpdateStates {
public:
    explicit bxUpdateStates(bxPool& pool) : m_Pool(pool) {}

    // A run begins with the devices selected now: they wait, the others'
    // cells empty (what an earlier run left goes).
    void BeginRun();
    void OnPhase(uint32_t address, bxEndpointState state);
    void OnProgress(uint32_t address, uint32_t written, uint32_t size);
    void OnDeviceEnded(const bxUpdateRecord& record);
    // Every device of the run with its result, also those it never came to.
    void OnRunEnded(const std::vector<bxUpdateRecord>& results);

    // Writes what changed since the last call into the devices' cells.
    void Apply();

    // The texts, translated.
    static wxString StepText(bxEndpointState state);
    static wxString WritingText(uint32_t written, uint32_t size);
    static wxString ResultText(const bxUpdateRecord& record);

private:
    bxPool& m_Pool;
    std::unordered_map<uint32_t, wxString> m_Pending;       // by address, host order
    std::unordered_map<uint32_t, bxEndpointState> m_Steps;  // the run's last step of each device
};
