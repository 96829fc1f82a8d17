// The prompt queue: what the endpoint raises while it handles a datagram or
// a tick is shown later from the event loop, one box at a time and in order,
// and a box opened right inside those callbacks is a programming error.
#include "EndpointFixture.h"

#include "common/endpoint/PromptQueue.h"
#include "support/AssertCapture.h"
#include "support/ToolkitSession.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <functional>

namespace {

using namespace nfutest;
using namespace bxProtocol;

// Its message boxes run a real nested event loop for a while, as a box does
// while a person reads it; it writes down when each one opens and closes.
class NestedLoopUserInterface : public RecordingUserInterface {
public:
    int ShowMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override
    {
        log.push_back("open " + text);
        opened.push_back(now ? now() : 0);
        RecordingUserInterface::ShowMessage(text, caption, style, parent);
        wxGUIEventLoop loop;
        wxTimer close;
        close.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
        close.StartOnce(openMilliseconds);
        loop.Run();
        log.push_back("close " + text);
        closed.push_back(now ? now() : 0);
        return wxOK;
    }

    int openMilliseconds = 300;
    std::vector<wxString> log;
    std::function<int()> now;  // what `opened` and `closed` note down
    std::vector<int> opened, closed;
};

TEST(PromptQueueTest, PromptsWaitForTheEventLoopAndOpenOneAtATimeInOrder)
{
    NestedLoopUserInterface ui;
    bxPromptQueue queue;
    queue.Tell("first", "Message", wxOK);
    queue.Tell("second", "Message", wxOK);
    queue.Tell("first", "Message", wxOK);  // waiting already: not twice
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(queue.GetCount(), 2u);

    // Raised while "first" is open: waits for "second" to close.
    wxTimer raiseLater;
    raiseLater.Bind(wxEVT_TIMER, [&queue](wxTimerEvent&) {
        queue.Raise([] { bxGetUserInterface().ShowMessage("third", "Message", wxOK, nullptr); });
    });
    raiseLater.StartOnce(100);
    ASSERT_TRUE(RunEventLoopUntil([&] { return ui.log.size() == 6; }, 5000));
    EXPECT_EQ(ui.log, (std::vector<wxString>{"open first", "close first", "open second", "close second",
                                             "open third", "close third"}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.IsShowing());
}

TEST(PromptQueueTest, AQueueDestroyedWithPromptsWaitingShowsNothing)
{
    RecordingUserInterface ui;
    {
        bxPromptQueue queue;
        queue.Tell("never", "Message", wxOK);
    }
    wxTheApp->ProcessPendingEvents();  // what the queue posted to itself
    EXPECT_TRUE(ui.messages.empty());
}

// Opens a box right inside the socket handler, as the endpoint once did.
class ImpatientEndpoint : public RecordingEndpoint {
protected:
    void HandleConnectAck(const bxReceivedDatagram&) override
    {
        bxGetUserInterface().ShowMessage("at once", "Message", wxOK, nullptr);
    }

public:
    bool Send(const void* data, size_t length, const wxString& host) override
    {
        sentInsideCallback.push_back(bxModalFreeScope::IsActive());
        return RecordingEndpoint::Send(data, length, host);
    }
    std::vector<bool> sentInsideCallback;
};

TEST(PromptQueueTest, ABoxOpenedInsideTheSocketHandlerOrATickIsAnAssertion)
{
    RecordingUserInterface ui;
    bxPool pool(10);
    ImpatientEndpoint endpoint;
    endpoint.SetPool(&pool);
    {
        AssertCapture assertions;
        const Bytes ack = Header(OP_CONNECT_ACK);
        endpoint.OnDatagram(ack.data(), ack.size(), 0x0A4D000A);
        EXPECT_TRUE(assertions.Raised("!bxModalFreeScope::IsActive()"));
    }
    // The commands the user gives are outside; ticks are inside.
    endpoint.Discovery().StartScan();
    endpoint.Commands().Identify(5000);
    endpoint.Ticks(1);
    EXPECT_EQ(endpoint.sentInsideCallback, std::vector<bool>(endpoint.sentInsideCallback.size(), true));
    EXPECT_FALSE(endpoint.sentInsideCallback.empty());
    endpoint.Commands().RequestScreenshot(0x0A4D000A);
    EXPECT_FALSE(endpoint.sentInsideCallback.back());
    EXPECT_FALSE(bxModalFreeScope::IsActive());
}

// The endpoint's own timer and socket keep running while a box it raised is
// open: the box opens from the event loop, not from inside their callbacks.
TEST(PromptQueueTest, TheEndpointTicksOnWhileItsBoxIsOpen)
{
    NestedLoopUserInterface ui;
    ui.openMilliseconds = 1500;
    bxPool pool(10);
    RecordingEndpoint endpoint;
    endpoint.SetPool(&pool);
    wxTimer pump;
    pump.Bind(wxEVT_TIMER, [&endpoint](wxTimerEvent&) {
        ++endpoint.ticks;
        endpoint.Tick();
    });
    pump.Start(100);
    ui.now = [&endpoint] { return endpoint.ticks; };
    endpoint.Commands().RequestScreenshot(0x0A4D000A);  // unanswered: reported after 3 s
    ASSERT_TRUE(RunEventLoopUntil([&] { return ui.log.size() == 2; }, 10000));
    EXPECT_EQ(ui.Texts(), std::vector<wxString>{"The device did not send a screenshot."});
    EXPECT_GE(ui.closed[0] - ui.opened[0], 10);  // about 15 ticks ran while it was open
}

}  // namespace
