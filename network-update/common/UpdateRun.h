// The listener that follows a firmware update run as it goes (nfu reports
// progress and writes its summary from it; the window shows the endpoint's
// messages instead). What became of each device is its update record.
#pragma once

#include "common/TransferState.h"
#include "common/UpdateRecord.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

// How a MAC address and serial assignment ended.
enum class bxMacSerialOutcome { Set, Refused, NoAnswer };

class bxUpdateListener {
public:
    virtual ~bxUpdateListener() = default;

    // A device's update begins (its result so far: who it is, its firmware).
    virtual void OnDeviceStarted(const bxUpdateRecord&) {}
    // The state of the device's exchange changed.
    virtual void OnPhase(uint32_t /*address*/, bxTransferState /*state*/) {}
    // A block was acknowledged: `written` bytes of `size` are on the device.
    virtual void OnProgress(uint32_t /*address*/, uint32_t /*written*/, uint32_t /*size*/) {}
    virtual void OnDeviceEnded(const bxUpdateRecord&) {}
    // Every device that was selected when the run began, in pool order.
    virtual void OnRunEnded(const std::vector<bxUpdateRecord>&) {}
    // The device answered a MAC/serial assignment, or its wait ran out.
    virtual void OnMacSerialEnded(bxMacSerialOutcome) {}
};
