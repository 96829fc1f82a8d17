// States of the update endpoint's state machine. The value 11 is not used.
#pragma once

#include <cstdint>

enum bxTransferState : int32_t {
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
