// A lab in which the endpoint runs as in the program, on its own timer and
// socket, against the device simulator, and whose boxes and dialogs are real
// modal dialogs that stay open for a set time, as when a person reads them.
// A box that the endpoint opened inside its socket handler or its tick would
// stop the exchange for that long; one opened from the event loop does not.
#pragma once

#include "Object/Pool.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/endpoint/UserInterface.h"
#include "devsim/Simulator.h"
#include "lab/SimulatedLab.h"
#include "support/ScreenshotOffer.h"
#include "support/TestImage.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace modaltest {

using Bytes = std::vector<uint8_t>;

// One box or dialog as it was shown: what it said and when it opened and
// closed, in the simulator's time.
struct ShownPrompt {
    wxString text;
    wxString caption;
    double openedMs = 0;
    double closedMs = 0;
};

class RealDialogUserInterface : public bxUserInterface {
public:
    explicit RealDialogUserInterface(std::function<double()> clock);
    ~RealDialogUserInterface() override;

    // A real message dialog, closed after openMs(text) milliseconds.
    // The update runs as asked.
    bool ConfirmUpdate(const wxString&, wxWindow*) override { return true; }
    int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    // Answered at once with the next queued file (the update's file dialog
    // opens from the user's command, before any exchange).
    wxString ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&, long,
                              const wxString&) override;
    // A real dialog that stays open saveOpenMs, then answers with the next
    // queued file.
    wxString ChooseFileToSave(wxWindow*, const wxString& message, const wxString&, const wxString&, const wxString&,
                              long, const wxString&) override;

    std::function<int(const wxString&)> openMs = [](const wxString&) { return 200; };
    // When set, a box also closes as soon as this holds (asked every 50 ms
    // while it is open): for a test that needs the box open until something
    // has happened behind it, however slow the machine.
    std::function<bool()> closeWhen;
    int saveOpenMs = 200;
    std::deque<wxString> files;
    std::vector<ShownPrompt> shown;

private:
    // Shows `dialog` modally until `milliseconds` have passed.
    int ShowFor(wxDialog& dialog, int milliseconds, ShownPrompt prompt);

    std::function<double()> m_Clock;
};

class ModalLabTest : public nfulab::LabFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The lab (subnet prefix `prefix`), `count` devices from 10.77.0.10 on
    // (changed by `adjust`), the simulator, and the endpoint in the host
    // namespace with its own timer running.
    void Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust = {}, int prefix = 24);

    bxUpdateSocket& Endpoint() { return *m_Endpoint; }
    RealDialogUserInterface& Ui() { return *m_Ui; }
    bxUpdateDevice* Device(int n);

    // One scan, until the endpoint is idle again and late replies are in.
    void Scan();
    // Runs the event loop until `done` or the time is up.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    // A firmware file in the test's folder.
    wxString WriteImage(const Bytes& image);
    // The checksum the simulator reports for a device holding `image`.
    static uint32_t ChecksumOf(Bytes image);
    // When the simulator first heard `opcode` from the endpoint for the
    // device at `address`, or -1.
    double FirstReceived(uint16_t opcode, const std::string& address) const;

    bxPool pool{100000};

private:
    std::unique_ptr<bxUpdateSocket> m_Endpoint;
    std::unique_ptr<nfutest::ScreenshotOffer> m_ScreenshotOffer;
    std::unique_ptr<RealDialogUserInterface> m_Ui;
};

// The tests' plain image (support/TestImage.h).
using nfutest::MakeImage;

}  // namespace modaltest
