// The main window in the lab: in-process in the lab's host namespace, and
// the real program started there on the test's virtual display.
#include "../common/PortHolder.h"
#include "NfuVersion.h"

#include "app/FirmwareUpdateFrame.h"
#include "lab/Lab.h"
#include "lab/LabAvailability.h"
#include "lab/NetnsScope.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

const char* const SOCKET_ERROR_TEXT =
    "Error initializing the Firmware Update Socket.\n"
    "There might be another Pellmora or Drossel application running.\n"
    "Another solution might be to switch of your Firewall and restart your computer.";

// Output of a shell command, without the last line end.
std::string Output(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// The first visible window that the xdotool search `criteria` finds, asking
// again until `seconds` have passed (a search can fail while windows come
// and go); empty when none appears.
std::string WaitForWindow(const std::string& criteria, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        const std::string ids = Output("xdotool search --onlyvisible " + criteria + " 2>/dev/null");
        if (!ids.empty())
            return ids.substr(0, ids.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::string();
}

// The started program's main window, found among its own windows: a window
// that an in-process test of this executable showed under the same title
// can still be on the display.
std::string WaitForMainWindow(const nfulab::LabProcess& program, int seconds = 20)
{
    return WaitForWindow("--all --pid " + std::to_string(program.Pid()) + " --name '^Network Firmware Update 1\\.5$'",
                         seconds);
}

std::string WindowSize(const std::string& id)
{
    return Output("xwininfo -id " + id + " | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w \"x\" h}'");
}

class FirmwareUpdateFrameLabTest : public testing::Test {
protected:
    void SetUp() override
    {
        NFU_REQUIRE_LAB();
        lab = std::make_unique<nfulab::Lab>();
        ASSERT_TRUE(lab->Ok()) << lab->Error();
    }

    // Builds the main window as the application object does, inside the
    // lab's host namespace.
    std::unique_ptr<bxFirmwareUpdateFrame> OpenFrameInHost()
    {
        nfulab::NetnsScope inside(lab->HostNamespace());
        EXPECT_TRUE(inside.Ok()) << inside.Error();
        if (!inside.Ok())  // never a window that broadcasts outside the lab
            return nullptr;
        return std::unique_ptr<bxFirmwareUpdateFrame>(
            new bxFirmwareUpdateFrame(nullptr, wxID_ANY, "Network Firmware Update", wxDefaultPosition,
                                      wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxNO_BORDER));
    }

    std::unique_ptr<nfulab::LabProcess> StartProgram()
    {
        std::string error;
        auto program = lab->StartInHost({NFU_PROGRAM}, {}, &error);
        EXPECT_TRUE(program) << error;
        return program;
    }

    std::unique_ptr<nfulab::Lab> lab;
    nfutest::MessageBoxRecorder recorder;
};

TEST_F(FirmwareUpdateFrameLabTest, HostAddressIsTheLabInterfaceAndZeroWithLoopbackOnly)
{
    auto frame = OpenFrameInHost();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetHostAddress(), 0x0A4D0001u);
    EXPECT_EQ(frame->GetHostMask(), 0xFFFFFF00u);
    EXPECT_EQ(frame->GetUpdateSocket().GetInterfaces().addresses, (std::vector<uint32_t>{0x0A4D0001}));
    frame.reset();

    ASSERT_TRUE(lab->RemoveLink(0));  // the host namespace keeps its loopback alone
    frame = OpenFrameInHost();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetHostAddress(), 0u);
    EXPECT_EQ(frame->GetHostMask(), 0u);
    EXPECT_TRUE(frame->GetUpdateSocket().HasSocket());
    EXPECT_EQ(frame->GetTitle(), "Network Firmware Update " NFU_VERSION);
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(FirmwareUpdateFrameLabTest, PortHeldElsewhereIsReportedAndTheWindowStillOpens)
{
    std::unique_ptr<nfutest::PortHolder> holder;
    {
        nfulab::NetnsScope inside(lab->HostNamespace());
        holder = std::make_unique<nfutest::PortHolder>();
    }
    ASSERT_TRUE(holder->Bound());
    auto frame = OpenFrameInHost();
    ASSERT_TRUE(frame);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].message, SOCKET_ERROR_TEXT);
    EXPECT_EQ(recorder.Messages()[0].caption, "Message");
    EXPECT_FALSE(frame->GetUpdateSocket().HasSocket());
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Network Firmware Update " NFU_VERSION);
}

TEST_F(FirmwareUpdateFrameLabTest, ProgramOpensItsWindowInTheLab)
{
    auto program = StartProgram();
    ASSERT_TRUE(program);
    const std::string window = WaitForMainWindow(*program);
    ASSERT_FALSE(window.empty()) << "no main window; program output:\n" << program->Output();
    EXPECT_EQ(WindowSize(window), "1000x700");
    EXPECT_TRUE(program->Running());
    program->Stop();
}

TEST_F(FirmwareUpdateFrameLabTest, ProgramOpensWithLoopbackOnly)
{
    ASSERT_TRUE(lab->RemoveLink(0));
    auto program = StartProgram();
    ASSERT_TRUE(program);
    EXPECT_FALSE(WaitForMainWindow(*program).empty()) << program->Output();
    program->Stop();
}

TEST_F(FirmwareUpdateFrameLabTest, ProgramWithPortHeldShowsTheMessageThenOpens)
{
    std::unique_ptr<nfutest::PortHolder> holder;
    {
        nfulab::NetnsScope inside(lab->HostNamespace());
        holder = std::make_unique<nfutest::PortHolder>();
    }
    ASSERT_TRUE(holder->Bound());
    auto program = StartProgram();
    ASSERT_TRUE(program);
    // The message box comes first (its text is checked in-process above):
    // a window of the program, and not yet the main window.
    const std::string message = WaitForWindow("--class '^NetworkFirmwareUpdate$'");
    ASSERT_FALSE(message.empty()) << program->Output();
    EXPECT_TRUE(WaitForMainWindow(*program, 1).empty());
    // On a busy machine the box may be mapped before it takes keys: press
    // Return again until it has gone.
    std::string mainWindow;
    for (int attempt = 0; attempt < 10 && mainWindow.empty(); ++attempt) {
        Output("xdotool windowfocus --sync " + message + " && xdotool key Return");
        mainWindow = WaitForMainWindow(*program, 2);
    }
    EXPECT_FALSE(mainWindow.empty()) << program->Output();
    program->Stop();
}

}  // namespace
