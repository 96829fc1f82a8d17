// The test support itself: assertions, message boxes, event loop, settings.
#include "common/endpoint/UserInterface.h"
#include "support/AssertCapture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempHome.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

namespace {

// The condition is false, so wxCHECK_RET reports it and then returns normally; the test matches
// the condition's source text and this function's name.
void FailingCheck() { wxCHECK_RET(1 + 1 == 3, "arithmetic"); }

TEST(SupportTest, AssertCaptureCollectsConditionAndFunction)
{
    nfutest::AssertCapture capture;
    FailingCheck();
    ASSERT_EQ(capture.Records().size(), 1u);
    EXPECT_TRUE(capture.Raised("1 + 1 == 3"));
    EXPECT_TRUE(capture.Raised("1 + 1 == 3", "FailingCheck"));
    EXPECT_FALSE(capture.Raised("something else"));
}

TEST(SupportTest, MessageBoxRecorderSeesTextCaptionAndAnswers)
{
    nfutest::MessageBoxRecorder recorder(wxID_NO);
    // The queue is used up first: box one takes wxID_YES, box two finds it empty and takes the
    // default wxID_NO. The recorder deals in dialog ids, while the calls return the flags wxYES
    // and wxNO.
    recorder.QueueAnswer(wxID_YES);
    EXPECT_EQ(wxMessageBox("Clear Device List?", "Confirm", wxYES_NO | wxICON_QUESTION), wxYES);
    EXPECT_EQ(bxGetUserInterface().ShowMessage("second", "Message", wxYES_NO, nullptr), wxNO);
    ASSERT_EQ(recorder.Messages().size(), 2u);
    EXPECT_EQ(recorder.Messages()[0].message, "Clear Device List?");
    EXPECT_EQ(recorder.Messages()[0].caption, "Confirm");
    EXPECT_TRUE(recorder.Messages()[0].style & wxICON_QUESTION);
    EXPECT_EQ(recorder.Messages()[1].caption, "Message");
}

TEST(SupportTest, EventLoopRunsTimers)
{
    struct Counter : wxEvtHandler {
        int ticks = 0;
        void OnTimer(wxTimerEvent&) { ++ticks; }
    } counter;
    wxTimer timer(&counter, 1);
    counter.Bind(wxEVT_TIMER, &Counter::OnTimer, &counter);
    timer.Start(20);
    // Three ticks of 20 ms need about 60 ms; the 2000 ms is only an upper limit, since the wait
    // ends once the predicate holds.
    EXPECT_TRUE(nfutest::RunEventLoopUntil([&] { return counter.ticks >= 3; }, 2000));
    timer.Stop();
}

TEST(SupportTest, TempHomeKeepsSettingsAway)
{
    wxString home;
    {
        // The inner scope ends the temporary home before the last check, and the config, declared
        // later, is destroyed before it.
        nfutest::TempHome temp;
        home = temp.Path();
        wxConfig config("NfuSelfTest");
        EXPECT_TRUE(config.Write("key", "value"));
        // Written values stay in memory until a flush or the config's destruction, so the file
        // check below needs this.
        config.Flush();
        EXPECT_TRUE(wxFileExists(temp.Path() + "/.NfuSelfTest"));
    }
    EXPECT_FALSE(wxDirExists(home));
}

}  // namespace
