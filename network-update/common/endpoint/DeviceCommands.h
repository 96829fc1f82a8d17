// The one-shot device commands: identify, IP configuration, MAC address and
// serial number (with its wait for the answer), and the display picture.
// Part of the update endpoint (bxUpdateSocket), which hands it the answers and
// ticks it.
#pragma once

#include "common/endpoint/EndpointContext.h"
#include "common/endpoint/EndpointListener.h"
#include "common/protocol/ReceivedDatagram.h"

#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <vector>

class bxDiscovery;
class bxUpdateDevice;

class bxDeviceCommands {
public:
    // Ticks allowed for the answer to a MAC/serial command.
    static constexpr int32_t MAC_SERIAL_TICKS = 50;
    // Ticks during which an answer to a MAC/serial command or a screenshot
    // request still counts, from any address: a device may answer late or
    // from an address it took meanwhile.
    static constexpr int32_t ANSWER_WINDOW_TICKS = 300;
    // Ticks after which an unanswered screenshot request is reported.
    static constexpr int32_t SCREENSHOT_NOTICE_TICKS = 30;

    bxDeviceCommands(bxEndpointContext& context, bxDiscovery& discovery);

    // Makes each selected device identify itself for `duration`
    // milliseconds. Only when idle.
    void Identify(uint16_t duration);
    // Gives the selected devices, in pool order, consecutive addresses from
    // `address` (all 0: dynamic addressing). Only when idle; true when sent.
    bool SetIPConfig(uint32_t address, uint32_t mask, uint32_t gateway);
    // Set IP and Identify name their targets by serial number and platform:
    // when a selected device shares both with another listed device, a
    // static configuration would reach both. Returns the text that refuses
    // Set IP then, else the empty text.
    wxString DescribeSharedIdentity() const;

    // Sends the device its new MAC address and serial number and waits for
    // its answer. Refused (false) while a firmware update runs.
    bool SetMacAndSerial(bxUpdateDevice* device, const uint8_t mac[6], uint16_t serial);
    // The serial number the next assignment proposes for a device of this
    // platform: 1 for a platform other than the last one's, else the one
    // after the last set.
    uint16_t NextSerialFor(uint16_t platform);
    // The serial number about to be set (the next proposal counts on from
    // it once the device confirms).
    void SetNextSerial(uint16_t serial) { m_NextSerial = serial; }

    // Asks the device at `address` for a picture of its display; the
    // picture goes to the endpoint's listener.
    void RequestScreenshot(uint32_t address);

    // --- What the endpoint hands on ---
    // The tick while the endpoint waits for a MAC/serial answer.
    void WaitForMacSerialAnswer();
    // Every tick: counts the open requests' ages up and reports a
    // screenshot that did not come.
    void AgeOpenRequests();
    void OnMacSerialSucceeded(const bxReceivedDatagram& answer);
    void OnMacSerialFailed(const bxReceivedDatagram& answer);
    void OnScreenshot(const bxReceivedDatagram& reply);

private:
    // True (once) for the answer of the device asked for a MAC/serial change.
    bool AcceptMacSerialAnswer(const bxReceivedDatagram& answer);
    // Ends the MAC/serial wait: idle, then the message.
    void Fail(const wxString& message);

    bxEndpointContext& m_Context;
    bxDiscovery& m_Discovery;
    // An outstanding MAC/serial command and the ticks since it was sent:
    // its first answer counts.
    bool m_MacSerialPending = false;
    int32_t m_MacSerialAge = 0;
    uint32_t m_NextSerial = 1;
    uint32_t m_NextSerialPlatform = 0xFFFFFFFF;  // matches no platform
    // Open screenshot requests, oldest first: an answer closes the oldest.
    struct ScreenshotRequest {
        int32_t age = 0;        // ticks since it was sent
        bool reported = false;  // told the user that it did not come
    };
    std::deque<ScreenshotRequest> m_ScreenshotRequests;
};
