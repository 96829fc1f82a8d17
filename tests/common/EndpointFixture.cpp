/*
 * Lets protocol tests run without a person or a device: dialogs are noted and answered from a
 * queue, and device replies are built as bytes and delivered straight to the endpoint. A test
 * queues a path in `ui.files`, the firmware choice takes it from the front, and the endpoint's
 * state and the noted messages show the outcome. The constructor connects the pool and listener to
 * the endpoint before a test body can add devices, and the destructor empties the pool and removes
 * the test's folder.
 */
#include "EndpointFixture.h"


#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace nfutest {

int RecordingUserInterface::ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow*)
{
    messages.push_back({text, caption, style});
    return wxOK;
}

wxString RecordingUserInterface::ChooseFileToOpen(wxWindow*, const wxString& message, const wxString& defaultDir,
                                                  const wxString& defaultFile, const wxString& wildcard, long style,
                                                  const wxString& name)
{
    // The question is noted before the queue is looked at, so a cancelled dialog also counts in
    // `asked`. Open and save dialogs share the queue, so answers must be queued in the order the
    // dialogs appear.
    asked.push_back({message, defaultDir, defaultFile, wildcard, style, name, false});
    if (files.empty())
        return wxString();
    const wxString path = files.front();
    files.pop_front();
    return path;
}

wxString RecordingUserInterface::ChooseFileToSave(wxWindow*, const wxString& message, const wxString& defaultDir,
                                                  const wxString& defaultFile, const wxString& wildcard, long style,
                                                  const wxString& name)
{
    asked.push_back({message, defaultDir, defaultFile, wildcard, style, name, true});
    if (files.empty())
        return wxString();
    const wxString path = files.front();
    files.pop_front();
    return path;
}

std::vector<wxString> RecordingUserInterface::Texts() const
{
    std::vector<wxString> texts;
    for (const RecordedMessage& message : messages)
        texts.push_back(message.text);
    return texts;
}

Bytes Header(uint16_t opcode, size_t length)
{
    // A shorter length is raised to 8 to leave room for the header: Header(op, 3) is still 8 bytes
    // long. What follows the header stays zero.
    Bytes bytes(std::max<size_t>(length, 8), 0);
    bxProtocol::PutHeader(bytes.data(), opcode);
    return bytes;
}

// The fixed part is 56 bytes, then come the firmware bytes and a closing zero; the default reply
// has 56 + 5 + 1 = 62 bytes.
Bytes DeviceReply::Build() const
{
    Bytes bytes = Header(bxProtocol::OP_INFO_REPLY, 56);
    // The name field spans offsets 8 to 25, just before the MAC. Longer names are cut, and one of
    // 18 characters has no closing zero.
    for (size_t i = 0; i < name.size() && i < 18; ++i)
        bytes[8 + i] = uint8_t(name[i]);
    std::copy(mac, mac + 6, bytes.begin() + 26);
    bxProtocol::PutBigEndian16(&bytes[32], serial);
    bxProtocol::PutBigEndian32(&bytes[40], staticAddress);
    bxProtocol::PutBigEndian32(&bytes[44], mask);
    bxProtocol::PutBigEndian16(&bytes[48], platform);
    bytes.insert(bytes.end(), firmware.begin(), firmware.end());
    bytes.push_back(0);
    if (gateway != 0) {
        // Zeros fill the gap up to the gateway at 182 to 185. Firmware must stay within 125 bytes
        // here, or the gateway overwrites its end.
        bytes.resize(186, 0);
        bxProtocol::PutBigEndian32(&bytes[182], gateway);
    }
    return bytes;
}

EndpointTest::EndpointTest()
{
    endpoint.SetPool(&pool);
    endpoint.SetListener(&screenshots);
    // A fresh folder in the system's temporary folder (portable: no mkdtemp on Windows).
    const wxString folder = wxFileName::CreateTempFileName("nfu-protocol-test-");
    // CreateTempFileName creates a file, which must go before a folder can take its name. If a
    // step fails, m_Folder stays empty and the destructor removes nothing.
    if (!folder.empty() && wxRemoveFile(folder) && wxMkdir(folder))
        m_Folder = folder.ToStdString();
}

EndpointTest::~EndpointTest()
{
    pool.Clear(false, true, false);
    if (!m_Folder.empty())
        wxFileName::Rmdir(m_Folder, wxPATH_RMDIR_RECURSIVE);
}

bxUpdateDevice* EndpointTest::AddDevice(uint32_t address, bool selected, DeviceReply reply)
{
    // The reply is delivered in the idle state and the old state restored afterwards, so a test
    // can add devices during a run. The result is null if the reply led to no device.
    const bxEndpointState state = endpoint.GetState();
    endpoint.SetState(ST_IDLE);
    Deliver(reply.Build(), address);
    endpoint.SetState(state);
    bxUpdateDevice* device = endpoint.Discovery().FindDevice(address);
    if (device)
        device->SetSelected(selected, false);
    return device;
}

wxString EndpointTest::PathOf(const std::string& name) const { return wxString::FromUTF8(m_Folder + "/" + name); }

wxString EndpointTest::WriteFile(const std::string& name, const Bytes& content)
{
    std::ofstream out(m_Folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    return PathOf(name);
}

Bytes EndpointTest::ReadFile(const wxString& path) const
{
    // A file that cannot be opened reads as empty.
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void EndpointTest::StartUpdate(const Bytes& image)
{
    // The path joins the end of the queue, so answers left over from before would be used first. A
    // failed ASSERT leaves only this function, and the calling test runs on.
    ui.files.push_back(WriteFile("image.dfu", image));
    ASSERT_TRUE(OpenFirmwareAndStart());
    ASSERT_EQ(endpoint.GetState(), ST_NEXT_DEVICE);
}

}  // namespace nfutest
