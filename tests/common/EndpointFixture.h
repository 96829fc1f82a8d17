// What the protocol tests share: a user interface that records messages and
// answers file dialogs from a queue, datagrams as devices send them, and a
// fixture with an endpoint (ticked by the test, sending nothing), a pool of
// devices and a folder for files.
#pragma once

#include "RecordingEndpoint.h"
#include "support/ScreenshotOffer.h"
#include "support/TestImage.h"

#include "Object/Pool.h"
#include "app/FirmwareChoice.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UserInterface.h"
#include "common/protocol/UpdateProtocol.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failure messages.
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_str() << '"'; }

namespace nfutest {

using Bytes = std::vector<uint8_t>;

struct RecordedMessage {
    wxString text;
    wxString caption;
    long style = 0;
};

struct AskedFile {
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;
    wxString name;
    bool save = false;
};

class RecordingUserInterface : public bxUserInterface {
public:
    RecordingUserInterface() { bxSetUserInterface(this); }
    ~RecordingUserInterface() override { bxSetUserInterface(nullptr); }

    int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow*) override;
    wxString ChooseFileToOpen(wxWindow*, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;
    wxString ChooseFileToSave(wxWindow*, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style,
                              const wxString& name) override;

    // Answers with `confirmUpdate`, noting the question (not among the messages).
    bool ConfirmUpdate(const wxString& question, wxWindow*) override
    {
        updateQuestions.push_back(question);
        return confirmUpdate;
    }

    std::vector<wxString> Texts() const;

    // Answers of the next file dialogs; none queued (or empty) means Cancel.
    std::deque<wxString> files;
    std::vector<AskedFile> asked;
    std::vector<RecordedMessage> messages;
    bool confirmUpdate = true;
    std::vector<wxString> updateQuestions;
};

// An info reply as a device sends it.
struct DeviceReply {
    std::string name = "Dimmer";
    std::string firmware = std::string("\x55\xAA", 2) + "2.1";  // the bytes after offset 56
    uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x12, 0xAB, 0x0F};
    uint16_t serial = 1234;
    uint16_t platform = 0x0102;
    uint32_t staticAddress = 0;
    uint32_t mask = 0xFFFFFF00;
    uint32_t gateway = 0;  // non-zero: sent at offset 182, the reply 186 bytes long

    Bytes Build() const;
};

Bytes Header(uint16_t opcode, size_t length = 8);

class EndpointTest : public ::testing::Test {
protected:
    EndpointTest();
    ~EndpointTest() override;

    void Deliver(const Bytes& datagram, uint32_t source) { endpoint.Deliver(datagram.data(), datagram.size(), source); }
    void Reply(uint16_t opcode, uint32_t source) { Deliver(Header(opcode), source); }
    // A device as a scan finds it, optionally selected.
    bxUpdateDevice* AddDevice(uint32_t address, bool selected = true, DeviceReply reply = DeviceReply());

    // A file in the test's own folder.
    wxString WriteFile(const std::string& name, const Bytes& content);
    wxString PathOf(const std::string& name) const;
    Bytes ReadFile(const wxString& path) const;

    // Loads the image through the file dialog and starts the update run.
    void StartUpdate(const Bytes& image);
    // The window's Update command from its file dialog on, the file coming
    // from the recording user interface.
    bool OpenFirmwareAndStart() { return firmware.ChooseAndStart(); }
    // The image the update run holds.
    Bytes RunImage() const
    {
        const bxFirmwareImage& image = endpoint.Updates().GetImage();
        return Bytes(image.Data(), image.Data() + image.Size());
    }

    RecordingUserInterface ui;
    RecordingEndpoint endpoint;
    bxFirmwareChoice firmware{endpoint, nullptr};
    // The display pictures are offered to be saved, as in the window.
    ScreenshotOffer screenshots{endpoint};
    bxPool pool{100000};

private:
    std::string m_Folder;
};

}  // namespace nfutest
