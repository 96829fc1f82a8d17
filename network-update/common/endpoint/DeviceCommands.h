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
    // Gives `devices`, in that order, consecutive addresses from `address`
    // (all 0: dynamic addressing). Only when idle and when CheckIPConfig
    // finds nothing wrong; true when sent.
    bool SetIPConfig(const std::vector<const bxUpdateDevice*>& devices, uint32_t address, uint32_t mask,
                     uint32_t gateway);
    // The same for the selected devices, in pool order (the window's Set IP).
    bool SetIPConfig(uint32_t address, uint32_t mask, uint32_t gateway);
    // Why a static configuration must not be sent, naming the address and
    // the device, or the empty text: an address another listed device (not
    // one of `devices`) answers from, one outside the subnet the mask gives
    // (also past the end of the address space), the subnet's network or
    // broadcast address, a mask that is no network mask, a gateway other
    // than 0.0.0.0 outside the subnet. Dynamic addressing (all 0) passes.
    wxString CheckIPConfig(const std::vector<const bxUpdateDevice*>& devices, uint32_t address, uint32_t mask,
                           uint32_t gateway) const;
    // Set IP and Identify name their targets by serial number and platform:
    // when a selected device shares both with another listed device, a
    // static configuration would reach both. Returns the text that refuses
    // Set IP then, else the empty text.
    // The devices found behind a router that these settings would put out
    // of this computer's reach (a dynamic address, or one outside the subnet
    // it answers from now), each as "%s will probably not be reachable from
    // this computer afterwards.": the caller asks before it sends.
    std::vector<wxString> DescribeLostReach(const std::vector<const bxUpdateDevice*>& devices, uint32_t address,
                                            uint32_t mask) const;
    wxString DescribeSharedIdentity() const;

    // Sends the device its new MAC address and serial number and waits for
    // its answer. Refused (false) while a firmware update runs and while
    // another assignment's answer is awaited.
    bool SetMacAndSerial(bxUpdateDevice* device, const uint8_t mac[6], uint16_t serial);
    // One assignment at a time: until its device answers or 30 seconds have
    // passed (also after its time-out was reported), a new one is refused
    // with this text, which names the device; empty when none is awaited.
    wxString DescribeAwaitedAssignment() const;
    // The serial number the next assignment proposes for a device of this
    // platform: 1 for a platform other than the last one's, else the one
    // after the last set.
    uint16_t NextSerialFor(uint16_t platform);
    // The serial number about to be set (the next proposal counts on from
    // it once the device confirms).
    void SetNextSerial(uint16_t serial) { m_NextSerial = serial; }

    // Asks the device at `address` for a picture of its display; the
    // picture (from that address) goes to the endpoint's listener.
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
    // Ends the awaited assignment on its answer: false when none is
    // awaited (the answer is dropped). `late`: its time-out was reported.
    bool TakeMacSerialAnswer(bool& late, wxString& device);
    // Ends the MAC/serial wait: idle, then the message.
    void Fail(const wxString& message);
    // The list afresh: the device answers with its new MAC address.
    void RescanUnlessUpdating();

    bxEndpointContext& m_Context;
    bxDiscovery& m_Discovery;
    // The MAC/serial assignment whose answer is awaited: the ticks since it
    // was sent, whether its time-out was reported, and its device. Its
    // answer counts, from any address, for ANSWER_WINDOW_TICKS.
    struct AwaitedAssignment {
        bool active = false;
        int32_t age = 0;
        bool timedOut = false;
        wxString device;  // as the user knows it: name and address
    };
    AwaitedAssignment m_Awaited;
    uint32_t m_NextSerial = 1;
    uint32_t m_NextSerialPlatform = 0xFFFFFFFF;  // matches no platform
    // Open screenshot requests, oldest first: an answer closes the oldest
    // of its device.
    struct ScreenshotRequest {
        uint32_t address = 0;   // the device asked, host order
        int32_t age = 0;        // ticks since it was sent
        bool reported = false;  // told the user that it did not come
    };
    std::deque<ScreenshotRequest> m_ScreenshotRequests;
};
