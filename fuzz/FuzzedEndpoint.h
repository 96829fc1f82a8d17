// What the fuzz targets over the update endpoint share: an endpoint that
// sends nothing and has no timer of its own, every state it can be put in,
// and a user interface that answers every question at once.
#pragma once

#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"

namespace fuzzsupport {

class SilentUserInterface : public bxUserInterface {
public:
    int ShowMessage(const wxString&, const wxString&, long, wxWindow*) override { return wxOK; }
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
    wxString ChooseFileToSave(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override
    {
        return wxString();
    }
};

class FuzzedEndpoint : public bxUpdateSocket {
public:
    FuzzedEndpoint() : bxUpdateSocket() { StopTimer(); }
    bool Send(const void*, size_t, const wxString&) override { return true; }
    using bxUpdateSocket::SetState;

    // Puts the endpoint into `state`. The wait for a MAC/serial answer is
    // entered as the program enters it, by assigning `device` a MAC address
    // and serial number, so that the device's answer is taken; without a
    // device it is only the state.
    void Enter(bxEndpointState state, bxUpdateDevice* device)
    {
        static const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x0F, 0x0E, 0x0D};
        SetState(ST_IDLE);
        if (state == ST_SETTING_MAC && device && Commands().SetMacAndSerial(device, mac, 4321))
            return;
        SetState(state);
    }

    // Ends every input, after its datagram: one tick of the state machine.
    // What the endpoint has put aside for the user is handled here too.
    void Settle()
    {
        Tick();
        ShowQueuedPrompts();  // as the event loop would after the callbacks
    }
};

constexpr bxEndpointState kStates[] = {ST_IDLE,       ST_SCANNING,  ST_NEXT_DEVICE, ST_CHECK_PLATFORM,
                                       ST_CONNECTING, ST_CONNECTED, ST_ERASING,     ST_WRITING,
                                       ST_FINISHED,   ST_WAITING_FOR_SETTINGS,      ST_DISCONNECTING,
                                       ST_SETTING_MAC};

// The state that a byte of fuzz input picks.
inline bxEndpointState StateFor(unsigned byte) { return kStates[byte % (sizeof kStates / sizeof kStates[0])]; }

}  // namespace fuzzsupport
