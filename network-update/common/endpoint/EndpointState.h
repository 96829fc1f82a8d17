// What the update endpoint is doing: idle, scanning, one of the steps of a
// firmware update (the step of the device being updated when one device is
// updated at a time), or waiting for a MAC/serial answer. One activity at a
// time; the value 11 is not used.
#pragma once

#include <cstdint>

enum bxEndpointState : int32_t {
    ST_IDLE = 0,
    ST_SCANNING = 1,
    ST_NEXT_DEVICE = 2,
    ST_CHECK_PLATFORM = 3,
    ST_CONNECTING = 4,
    ST_CONNECTED = 5,
    ST_ERASING = 6,
    ST_WRITING = 7,
    ST_FINISHED = 8,
    ST_WAITING_FOR_SETTINGS = 9,
    ST_DISCONNECTING = 10,
    ST_SETTING_MAC = 12,
};

// The endpoint's state machine as its parts share it: the activity, the
// ticks to wait before it acts again (a countdown of N delays the next
// action by N + 1 ticks) and the attempts or rounds left.
struct bxEndpointMachine {
    bxEndpointState state = ST_IDLE;
    int32_t countdown = 0;
    int32_t retries = 0;

    // From the start of a firmware update to its end.
    bool IsUpdating() const { return state >= ST_NEXT_DEVICE && state <= ST_DISCONNECTING; }
};
