// What the update endpoint tells whoever follows it: how an update run goes
// (nfu reports progress and writes its summary from it), how a MAC/serial
// assignment ended, and the display pictures that devices send (the window
// offers to save them, nfu writes them). What became of each device of a run
// is its update record.
#pragma once

#include "common/endpoint/EndpointState.h"
#include "common/support/UpdateRecord.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

// How a MAC address and serial assignment ended.
enum class bxMacSerialOutcome { Set, Refused, NoAnswer };

// A display picture as a device sent it, made a 1-bit BMP file's bytes.
struct bxScreenshot {
    uint32_t source = 0;  // the device's address, host order
    std::vector<uint8_t> bitmap;
};

class bxEndpointListener {
public:
    virtual ~bxEndpointListener() = default;

    // A run begins with the devices selected now (none of them started yet).
    virtual void OnRunStarted() {}
    // A device's update begins (its result so far: who it is, its firmware).
    virtual void OnDeviceStarted(const bxUpdateRecord&) {}
    // The state of the device's exchange changed.
    virtual void OnPhase(uint32_t /*address*/, bxEndpointState /*state*/) {}
    // A block was acknowledged: `written` bytes of `size` are on the device.
    virtual void OnProgress(uint32_t /*address*/, uint32_t /*written*/, uint32_t /*size*/) {}
    virtual void OnDeviceEnded(const bxUpdateRecord&) {}
    // Every device that was selected when the run began, in pool order.
    virtual void OnRunEnded(const std::vector<bxUpdateRecord>&) {}
    // The device answered a MAC/serial assignment, or its wait ran out.
    virtual void OnMacSerialEnded(bxMacSerialOutcome) {}
    // A device sent the picture of its display that was asked for. Called
    // while the endpoint handles a datagram: a dialog goes through the
    // endpoint's prompt queue.
    virtual void OnScreenshot(const bxScreenshot&) {}
    // A scan's sweep of its targets ended; `unsentTargets` names the targets
    // it could not send to (no route to them, for one), each once.
    virtual void OnSweepEnded(const std::vector<wxString>& /*unsentTargets*/) {}
};
