// What the window does with the picture of a device's display: it asks where
// to save it and writes it there. The question goes through the endpoint's
// prompt queue, as the picture arrives while the endpoint handles a datagram.
#pragma once

class bxPromptQueue;
struct bxScreenshot;
class wxWindow;

void bxOfferScreenshot(bxPromptQueue& prompts, wxWindow* parent, const bxScreenshot& screenshot);
