// What became of each device of a firmware update run, and the listener that
// follows a run as it goes (nfu reports progress and writes its summary
// from it; the window shows the endpoint's messages instead).
#pragma once

#include "common/TransferState.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

enum class bxUpdateOutcome {
    Updated,      // the device acknowledged its finish and reported again
    Unconfirmed,  // it reported again, but never acknowledged its finish
    NotSuitable,  // the image is for another platform
    Failed,       // the run gave up on it; the message says why
    NotTried,     // the run ended before it
    Interrupted,  // the run was stopped while the device was being updated
};

// A stable English name of the outcome ("updated", "unconfirmed", "not-suitable", "failed", "not-tried",
// "interrupted"), for reports that scripts read.
const char* bxUpdateOutcomeCode(bxUpdateOutcome outcome);

struct bxUpdateResult {
    wxString name;
    wxString addressText;
    uint32_t address = 0;  // host order
    wxString serialText;
    wxString macText;
    wxString firmwareBefore;
    wxString firmwareAfter;  // as the device reported after its update; empty otherwise
    bxUpdateOutcome outcome = bxUpdateOutcome::NotTried;
    wxString message;    // why it failed or was not tried; empty otherwise
    double seconds = 0;  // from its first request to its end
};

// How a MAC address and serial assignment ended.
enum class bxMacSerialOutcome { Set, Refused, NoAnswer };

class bxUpdateListener {
public:
    virtual ~bxUpdateListener() = default;

    // A device's update begins (its result so far: who it is, its firmware).
    virtual void OnDeviceStarted(const bxUpdateResult&) {}
    // The state of the device's exchange changed.
    virtual void OnPhase(uint32_t /*address*/, bxTransferState /*state*/) {}
    // A block was acknowledged: `written` bytes of `size` are on the device.
    virtual void OnProgress(uint32_t /*address*/, uint32_t /*written*/, uint32_t /*size*/) {}
    virtual void OnDeviceEnded(const bxUpdateResult&) {}
    // Every device that was selected when the run began, in pool order.
    virtual void OnRunEnded(const std::vector<bxUpdateResult>&) {}
    // The device answered a MAC/serial assignment, or its wait ran out.
    virtual void OnMacSerialEnded(bxMacSerialOutcome) {}
};
