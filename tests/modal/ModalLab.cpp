/*
 * Runs the real endpoint against the simulated devices while its prompts appear as modal dialogs
 * that timers close. Start() brings up the lab and creates the endpoint in the host namespace;
 * Scan() then fills the pool and waits for the traffic to die down. An open dialog runs its own
 * event loop, so the endpoint's socket and timer go on working behind it. Each prompt is recorded
 * with the simulator's time, which lets tests compare it with the simulator's own records.
 */
#include "ModalLab.h"

#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"
#include "devsim/Crc32.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "lab/ReceiveBuffer.h"
#include "support/ToolkitSession.h"

#include <wx/dialog.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>

namespace modaltest {

RealDialogUserInterface::RealDialogUserInterface(std::function<double()> clock) : m_Clock(std::move(clock))
{
    bxSetUserInterface(this);
}

RealDialogUserInterface::~RealDialogUserInterface() { bxSetUserInterface(nullptr); }

// Blocks in ShowModal() until one of two timers ends the dialog: the time-out, or the 50 ms check
// of closeWhen. Both timers are local, so neither can fire after the dialog is gone.
int RealDialogUserInterface::ShowFor(wxDialog& dialog, int milliseconds, ShownPrompt prompt)
{
    prompt.openedMs = m_Clock();
    wxTimer close;
    close.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) {
        // The other timer may have ended the dialog already, and EndModal() may be called only
        // while it is modal.
        if (dialog.IsModal())
            dialog.EndModal(wxID_OK);
    });
    close.StartOnce(milliseconds);
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&dialog, this](wxTimerEvent&) {
        if (closeWhen && closeWhen() && dialog.IsModal())
            dialog.EndModal(wxID_OK);
    });
    if (closeWhen)
        check.Start(50);
    const int answer = dialog.ShowModal();
    prompt.closedMs = m_Clock();
    // Recorded only after closing, so a test that waits for `shown` to fill waits for the box to
    // close.
    shown.push_back(prompt);
    return answer;
}

int RealDialogUserInterface::ShowMessage(const wxString& text, const wxString& caption, long style,
                                         wxWindow* parent)
{
    wxGenericMessageDialog box(parent, text, caption, style);
    ShowFor(box, openMs(text), {text, caption});
    // The answer follows from the style and not from how the dialog ended: a question gets yes,
    // anything else OK.
    return (style & wxYES_NO) ? wxYES : wxOK;
}

wxString RealDialogUserInterface::ChooseFileToOpen(wxWindow*, const wxString&, const wxString&, const wxString&,
                                                   const wxString&, long, const wxString&)
{
    // An empty string is what a cancelled file dialog gives.
    if (files.empty())
        return wxString();
    const wxString file = files.front();
    files.pop_front();
    return file;
}

wxString RealDialogUserInterface::ChooseFileToSave(wxWindow*, const wxString& message, const wxString&,
                                                   const wxString&, const wxString&, long, const wxString&)
{
    wxDialog dialog(nullptr, wxID_ANY, message);
    ShowFor(dialog, saveOpenMs, {message, "save"});
    // Takes from the same queue as the open dialog, so a test must queue its files in the order in
    // which the dialogs come.
    return ChooseFileToOpen(nullptr, message, wxString(), wxString(), wxString(), 0, wxString());
}

void ModalLabTest::SetUp()
{
    LabFixture::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The simulator exists only after Start(), so the clock gives 0 until then.
    m_Ui = std::make_unique<RealDialogUserInterface>([this] { return Sim().Started() ? Simulator().NowMs() : 0.0; });
}

void ModalLabTest::TearDown()
{
    // The order matters: the endpoint lets go of its devices before the pool is cleared, and is
    // destroyed before the lab it talks to. The user interface goes last, so that one is set for
    // as long as the endpoint lives.
    if (m_Endpoint)
        m_Endpoint->ForgetDevices();
    pool.Clear(false, true, false);
    m_Endpoint.reset();
    LabFixture::TearDown();
    m_Ui.reset();
}

void ModalLabTest::Start(int count, const std::function<void(int, devsim::DeviceConfig&)>& adjust, int prefix)
{
    ASSERT_NO_FATAL_FAILURE(StartLab(count, adjust, nfulab::LabOptions{0, false, prefix}));
    {
        // Only the endpoint's construction needs the scope, as its socket stays in the namespace
        // where it was made.
        nfulab::NetnsScope inside(Lab().HostNamespace());
        ASSERT_TRUE(inside.Ok()) << inside.Error();
        m_Endpoint = std::make_unique<bxUpdateSocket>();
    }
    ASSERT_TRUE(m_Endpoint->HasSocket());
    ASSERT_TRUE(m_Endpoint->IsTimerRunning());
    m_Endpoint->SetPool(&pool);
    m_ScreenshotOffer = std::make_unique<nfutest::ScreenshotOffer>(*m_Endpoint);
    m_Endpoint->SetListener(m_ScreenshotOffer.get());
}

bxUpdateDevice* ModalLabTest::Device(int n)
{
    // Looked up at each call, because a rescan empties the list and a pointer kept from before may
    // be stale.
    return m_Endpoint->Discovery().FindDevice(bxProtocol::ParseAddress(Address(n)));
}

void ModalLabTest::Scan()
{
    m_Endpoint->Discovery().StartScan();
    ASSERT_TRUE(RunUntil([this] { return m_Endpoint->GetState() == ST_IDLE; }, 5000));
    // Late replies too: every simulated device is listed.
    ASSERT_TRUE(RunUntil(
        [this] {
            for (size_t i = 0; i < Simulator().DeviceCount(); ++i)
                if (!m_Endpoint->Discovery().FindDevice(Simulator().DeviceState(i).address))
                    return false;
            return true;
        },
        5000));
    // Every device answered each of the scan's requests: until the simulator
    // has sent those duplicates and the endpoint has read them, an answer to
    // the next command queues behind them (seconds in the sanitizer build on
    // a loaded machine, where the simulator itself can stall for longer than
    // the endpoint's queue takes to run dry).
    ASSERT_TRUE(RunUntil([this] { return Simulator().ScheduledCount() == 0; }, 30000));
    // Checked after the simulator has nothing left to send; before that the queue could be quiet
    // merely because replies were still to come.
    ASSERT_TRUE(RunUntil(nfulab::ReceiveQueueQuietFor(bxProtocol::PORT, 300), 30000));
}

bool ModalLabTest::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    return nfutest::RunEventLoopUntil(done, timeoutMs);
}

wxString ModalLabTest::WriteImage(const Bytes& image)
{
    const std::string path = PathOf("image.dfu");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return wxString::FromUTF8(path);
}

uint32_t ModalLabTest::ChecksumOf(Bytes image)
{
    // Pads with zeros to whole blocks of 256 bytes: 3000 bytes become 12 blocks, 3072 bytes, while
    // 25600 stay as they are. The image is a copy, so the caller's is not changed.
    image.resize((image.size() + 255) / 256 * 256, 0);
    return devsim::Crc32(image.data(), image.size());
}

double ModalLabTest::FirstReceived(uint16_t opcode, const std::string& address) const
{
    const uint32_t device = bxProtocol::ParseAddress(address);
    for (const devsim::LogEntry& entry : Simulator().Received(opcode))
        if (entry.local == device)
            return entry.timeMs;
    // Less than any real time, so a caller that checks for "before" must also check that the
    // result is above 0.
    return -1;
}

}  // namespace modaltest
