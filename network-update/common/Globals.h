// Application-wide values: one program-wide instance each, shared by the main
// window, the update endpoint, the device record and the dialogs.
#pragma once

#include <cstdint>

class bxPool;
class bxPropertyGrid;
class bxUpdateSocket;
class wxFrame;

// The one main window; null until the main window publishes itself.
extern wxFrame* g_MainWindow;

// The update endpoint whose interface lists decide whether a device is
// reachable; published by the main window next to itself.
extern bxUpdateSocket* g_UpdateSocket;

// IPv4 address and mask (host order) of the first network adapter, read at
// start-up and before every scan; 0 when there is no adapter.
extern uint32_t g_HostAddress;
extern uint32_t g_HostMask;

// The application pool that holds every discovered device.
extern bxPool* g_Pool;

// The property grid given to every object with properties; always null in
// this program, which shows no property grid.
extern bxPropertyGrid* g_PropertyGrid;

// The serial number proposed for the next MAC/serial assignment (its low 16
// bits are used) and the platform it belongs to (0xFFFFFFFF matches none).
extern uint32_t g_NextSerialNumber;
extern uint32_t g_NextSerialPlatform;
