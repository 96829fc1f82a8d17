/*
 * Defines the shared values with their start-up state: null pointers, zero addresses, first serial
 * number 1.
 */
#include "common/Globals.h"

wxFrame* g_MainWindow = nullptr;
bxUpdateSocket* g_UpdateSocket = nullptr;
uint32_t g_HostAddress = 0;
uint32_t g_HostMask = 0;
bxPool* g_Pool = nullptr;
bxPropertyGrid* g_PropertyGrid = nullptr;
uint32_t g_NextSerialNumber = 1;
uint32_t g_NextSerialPlatform = 0xFFFFFFFF;
