/*
 * Implements a scripted user interface, a builder for info replies and the fixture that drives the
 * main window with them. The fixture's constructor installs an endpoint factory and an adapter
 * query; OpenFrame then builds the window, and the factory keeps a plain pointer to the endpoint
 * it hands over. Through that pointer tests deliver datagrams and read what was sent, so OpenFrame
 * has to come before any of those calls. Both hooks capture the fixture, and the destructor clears
 * them after closing the window.
 */
#include "FrameFixture.h"

#include "Lists/BaseListPropertyGrid.h"
#include "Network/AdapterSource.h"
#include "app/DeviceList.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"

#include <wx/app.h>
#include <wx/statusbr.h>

#include <algorithm>

namespace frametest {

int FrameUserInterface::ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    events.push_back({UserEvent::MESSAGE, text, caption, style, parent});
    // A box without Yes/No uses up no answer: with wxYES queued, an OK box returns wxOK and wxYES
    // waits for the next question.
    if (!(style & wxYES_NO))
        return wxOK;
    if (answers.empty())
        return wxNO;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

wxString FrameUserInterface::ChooseFileToOpen(wxWindow* parent, const wxString& message, const wxString&,
                                              const wxString&, const wxString&, long style, const wxString&)
{
    events.push_back({UserEvent::OPEN_FILE, message, wxString(), style, parent});
    if (files.empty())
        return wxString();
    const wxString file = files.front();
    files.pop_front();
    return file;
}

wxString FrameUserInterface::ChooseFirmwareFile(wxWindow* parent, const wxString& message, const wxString& defaultFile,
                                               const wxString& wildcard, long style, const wxString& name,
                                               int& parallel, wxString& expectedFirmware)
{
    // Both proposals are noted before the choices overwrite them. The choices are written even
    // when no file is queued and the dialog counts as cancelled.
    parallelProposals.push_back(parallel);
    expectedFirmwareProposals.push_back(expectedFirmware);
    if (parallelChoice > 0)
        parallel = parallelChoice;
    if (!expectedFirmwareChoice.empty())
        expectedFirmware = expectedFirmwareChoice;
    return ChooseFileToOpen(parent, message, wxString(), defaultFile, wildcard, style, name);
}

bool FrameUserInterface::ConfirmUpdate(const wxString& question, wxWindow*)
{
    // Kept apart from `events`, so Messages() does not list these questions and Clear() does not
    // remove them.
    updateQuestions.push_back(question);
    return confirmUpdate;
}

wxString FrameUserInterface::ChooseFileToSave(wxWindow* parent, const wxString& message, const wxString&,
                                              const wxString&, const wxString&, long style, const wxString&)
{
    // Always cancels after recording; the queued files are left for the open dialogs.
    events.push_back({UserEvent::SAVE_FILE, message, wxString(), style, parent});
    return wxString();
}

std::vector<UserEvent> FrameUserInterface::Messages() const
{
    std::vector<UserEvent> messages;
    std::copy_if(events.begin(), events.end(), std::back_inserter(messages),
                 [](const UserEvent& event) { return event.kind == UserEvent::MESSAGE; });
    return messages;
}

std::vector<uint8_t> InfoReply(const DeviceInfo& info)
{
    std::vector<uint8_t> bytes(56, 0);
    bxProtocol::PutHeader(bytes.data(), bxProtocol::OP_INFO_REPLY);
    // A name longer than 18 characters is cut. "Dimmer" fills bytes 8 to 13 and the zeros after it
    // stay.
    std::copy_n(info.name.begin(), std::min<size_t>(info.name.size(), 18), bytes.begin() + 8);
    bxProtocol::PutBigEndian16(&bytes[32], info.serial);
    bxProtocol::PutBigEndian32(&bytes[40], info.staticAddress);
    bxProtocol::PutBigEndian32(&bytes[44], info.mask);
    bxProtocol::PutBigEndian16(&bytes[48], info.platform);
    // The firmware text and its terminating zero follow the fixed part.
    bytes.resize(56 + info.firmware.size() + 1, 0);
    std::copy(info.firmware.begin(), info.firmware.end(), bytes.begin() + 56);
    // The gateway lies at bytes 182 to 185, so a reply with firmware "1.0" grows from 60 to 186
    // bytes. Without a gateway the reply stays short and lacks the field. With one, the firmware
    // text must not exceed 125 characters, or its end runs into the gateway.
    if (info.gateway != 0) {
        bytes.resize(186, 0);
        bxProtocol::PutBigEndian32(&bytes[182], info.gateway);
    }
    return bytes;
}

FrameTest::FrameTest()
{
    bxFirmwareUpdateFrame::SetUpdateSocketFactory([this] {
        auto endpoint = std::make_unique<nfutest::RecordingEndpoint>();
        // Ownership leaves with the returned unique_ptr; `m_Endpoint` only observes and must be
        // cleared when the window goes.
        m_Endpoint = endpoint.get();
        return std::unique_ptr<bxUpdateSocket>(std::move(endpoint));
    });
    SetAdapters({{"eth0", "192.168.1.10", "255.255.255.0"}});
}

FrameTest::~FrameTest()
{
    // The window goes first, while the factory, the adapter query and the fixture's members are
    // still there.
    CloseFrame();
    bxFirmwareUpdateFrame::SetUpdateSocketFactory({});
    bxSetAdapterQuery({});
}

void FrameTest::SetAdapters(const std::vector<bxAdapterRecord>& records)
{
    adapters = records;
    // Reads `adapters` at each call, so a later change is seen by the next query, for instance in
    // an interface check tick.
    bxSetAdapterQuery([this](wxArrayString& descriptions, uint32_t* addresses, int capacity,
                             uint32_t* masks) -> wxArrayString& {
        return bxFillAdapterList(adapters, descriptions, addresses, capacity, masks);
    });
}

void FrameTest::OpenFrame()
{
    // Only one capture of stdout can be active, so a test must not have its own running when it
    // calls this.
    testing::internal::CaptureStdout();  // the adapters' trace lines
    frame = new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition, wxDefaultSize,
                                      wxDEFAULT_FRAME_STYLE | wxNO_BORDER);
    testing::internal::GetCapturedStdout();
}

void FrameTest::CloseFrame()
{
    // Does nothing when `frame` is null, so the destructor may call this after a test has already
    // closed or forgotten the window.
    delete frame;
    frame = nullptr;
    m_Endpoint = nullptr;
}

void FrameTest::ForgetDestroyedFrame()
{
    // Deletes windows waiting for destruction. If the close was vetoed, the window lives on and
    // clearing the pointer loses it.
    wxTheApp->ProcessIdle();
    frame = nullptr;
    m_Endpoint = nullptr;
}

nfutest::RecordingEndpoint& FrameTest::Endpoint() { return *m_Endpoint; }

void FrameTest::Deliver(const std::vector<uint8_t>& datagram, uint32_t source)
{
    Endpoint().Deliver(datagram.data(), datagram.size(), source);
}

bxUpdateDevice* FrameTest::AddDevice(uint32_t address, const DeviceInfo& info, bool selected)
{
    // The reply is delivered while the endpoint is scanning or idle; any other state is set aside
    // for the delivery and put back before the device is selected.
    const bxEndpointState state = Endpoint().GetState();
    if (state != ST_SCANNING)
        Endpoint().SetState(ST_IDLE);
    Deliver(InfoReply(info), address);
    Endpoint().SetState(state);
    bxUpdateDevice* device = Endpoint().Discovery().FindDevice(address);
    // Null when the reply produced no device at this address; the caller gets that null back.
    if (device && selected)
        device->SetSelected(true, true);
    return device;
}

bool FrameTest::Command(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    return frame->GetEventHandler()->ProcessEvent(command);
}

void FrameTest::Idle()
{
    wxIdleEvent idle;
    frame->GetEventHandler()->ProcessEvent(idle);
}

void FrameTest::InterfaceCheckTick()
{
    // Never started: the event goes to the handler directly, so the tick is complete when this
    // returns.
    wxTimer timer(frame, bxFirmwareUpdateFrame::ID_TIMER);  // only gives the event its id
    wxTimerEvent tick(timer);
    testing::internal::CaptureStdout();
    frame->GetEventHandler()->ProcessEvent(tick);
    testing::internal::GetCapturedStdout();
}

std::vector<nfutest::SentDatagram> FrameTest::Sent(uint16_t opcode) const { return m_Endpoint->SentWith(opcode); }

int FrameTest::CellImage(const bxUpdateDevice* device, int column) const
{
    bxBaseListPropertyGrid* list = frame->GetDeviceList()->GetListCtrl();
    const long row = list->FindRow(device);
    // Distinct from -1, which the list uses for a cell without an image.
    if (row < 0)
        return -2;
    wxListItem item;
    item.SetId(row);
    item.SetColumn(column);
    // The mask names what GetItem fetches; without it the image would not be filled in.
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
}

wxString FrameTest::StatusText(int field) const { return frame->GetStatusBar()->GetStatusText(field); }

}  // namespace frametest
