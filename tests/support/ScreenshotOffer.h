// Follows an endpoint for the display pictures it receives and offers each
// to be saved, as the window does (for tests of the endpoint without a
// window; they link the window's code).
#pragma once

#include "app/ScreenshotSaving.h"
#include "common/endpoint/EndpointListener.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"

namespace nfutest {

class ScreenshotOffer : public bxEndpointListener {
public:
    explicit ScreenshotOffer(bxUpdateSocket& endpoint) : m_Endpoint(endpoint) {}
    void OnScreenshot(const bxScreenshot& screenshot) override
    {
        const bxUpdateDevice* device = m_Endpoint.Discovery().FindDevice(screenshot.source);
        bxOfferScreenshot(m_Endpoint.GetPrompts(), nullptr, screenshot, device ? device->GetName() : wxString());
    }

private:
    bxUpdateSocket& m_Endpoint;
};

}  // namespace nfutest
