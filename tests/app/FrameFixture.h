// What the main window's tests share: a user interface that records the
// messages and file dialogs in the order the user would meet them, info
// replies as devices send them, and a fixture that builds the main window
// as the application does, with chosen adapters and an endpoint that
// records what it sends.
#pragma once

#include "../common/RecordingEndpoint.h"

#include "Network/AdapterRecord.h"
#include "app/FirmwareUpdateFrame.h"
#include "common/endpoint/UserInterface.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class bxUpdateDevice;

namespace frametest {

struct UserEvent {
    enum Kind { MESSAGE, OPEN_FILE, SAVE_FILE };
    Kind kind = MESSAGE;
    wxString text;     // the message, or the file dialog's message
    wxString caption;  // message boxes only
    long style = 0;
    wxWindow* parent = nullptr;
};

class FrameUserInterface : public bxUserInterface {
public:
    FrameUserInterface() { bxSetUserInterface(this); }
    ~FrameUserInterface() override { bxSetUserInterface(nullptr); }

    // A Yes/No box is answered with the next queued answer, else No; an
    // OK box with OK.
    int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    // Answered with the next queued file; none queued means Cancel.
    wxString ChooseFileToOpen(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;
    // As ChooseFileToOpen; notes the proposed number of devices updated at
    // once and answers with `parallelChoice` (0: the proposal).
    wxString ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                const wxString& wildcard, long style, const wxString& name, int& parallel,
                                wxString& expectedFirmware) override;
    // Answers with `confirmUpdate`, noting the question.
    bool ConfirmUpdate(const wxString& question, wxWindow* parent) override;
    wxString ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;

    std::vector<UserEvent> Messages() const;
    void Clear() { events.clear(); }

    std::deque<int> answers;
    int parallelChoice = 0;
    std::vector<int> parallelProposals;
    wxString expectedFirmwareChoice;  // given when not empty
    std::vector<wxString> expectedFirmwareProposals;
    bool confirmUpdate = true;
    std::vector<wxString> updateQuestions;
    std::deque<wxString> files;
    std::vector<UserEvent> events;
};

// An info reply's fields, as a device sends them.
struct DeviceInfo {
    std::string name = "Dimmer";
    std::string firmware = "1.0";
    uint16_t serial = 100;
    uint16_t platform = 12;
    uint32_t staticAddress = 0;
    uint32_t mask = 0xFFFFFF00;
    uint32_t gateway = 0;
};

std::vector<uint8_t> InfoReply(const DeviceInfo& info);

// An IPv4 address in host order.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

class FrameTest : public testing::Test {
protected:
    FrameTest();
    ~FrameTest() override;

    // The adapters the window and its endpoint see from now on.
    void SetAdapters(const std::vector<bxAdapterRecord>& adapters);
    // Builds the main window as the application object does.
    void OpenFrame();
    void CloseFrame();
    // After the window destroyed itself (its close was not vetoed): lets the
    // toolkit delete it and forgets it.
    void ForgetDestroyedFrame();

    nfutest::RecordingEndpoint& Endpoint();
    // A device as a scan finds it, selected (with notification) if asked.
    bxUpdateDevice* AddDevice(uint32_t address, const DeviceInfo& info = DeviceInfo(), bool selected = false);
    void Deliver(const std::vector<uint8_t>& datagram, uint32_t source);
    // As a toolbar tool, the shortcut or the context menu delivers it; true when handled.
    bool Command(int id);
    // One idle event for the main window.
    void Idle();
    // One tick of the interface check timer.
    void InterfaceCheckTick();
    std::vector<nfutest::SentDatagram> Sent(uint16_t opcode) const;
    // Image index of a device's cell in the given column, -2 when it has no row.
    int CellImage(const bxUpdateDevice* device, int column) const;
    wxString StatusText(int field) const;

    std::vector<bxAdapterRecord> adapters;
    nfutest::TempHome home;
    FrameUserInterface ui;
    nfutest::MessageBoxRecorder dialogs;  // the device dialogs; their handler decides how they end
    bxFirmwareUpdateFrame* frame = nullptr;

private:
    nfutest::RecordingEndpoint* m_Endpoint = nullptr;
};

}  // namespace frametest
