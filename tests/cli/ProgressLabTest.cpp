// What nfu flash shows while it works: on a terminal (a pseudo-terminal
// here) a live line with phase, percentage and speed, redrawn in place;
// with standard error in a file one plain line per phase change.
#include "labsupport/NfuLab.h"

#include <regex>

namespace nfuclitest {
namespace {

class ProgressLabTest : public NfuLabTest {
protected:
    void SetUp() override
    {
        NfuLabTest::SetUp();
        if (IsSkipped())
            return;
        // 128 blocks, slowed a little so that the writing lasts long enough to be redrawn.
        ASSERT_NO_FATAL_FAILURE(Start(1, [](int, devsim::DeviceConfig& device) {
            device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 10;
        }));
        m_Image = WriteFile("fw.dfu", MakeImage(32768));
    }

    std::string m_Image;
};

TEST_F(ProgressLabTest, OnATerminalALiveLineWithThePercentage)
{
    NfuRunOptions terminal;
    terminal.terminal = true;
    const NfuRun run = Nfu({"flash", m_Image, "--all"}, 120000, terminal);
    ASSERT_EQ(run.status, 0) << run;
    const std::string& shown = run.err;
    // Redrawn in place: back to the line start, up, erase below.
    EXPECT_NE(shown.find("\r\033[1A\033[J"), std::string::npos) << shown;
    const std::regex writing("Device 1 \\(10\\.77\\.0\\.10\\)  writing +([0-9]+)%  [0-9.]+ KiB/s  [0-9]+ s left");
    std::vector<int> percentages;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), writing); it != std::sregex_iterator(); ++it)
        percentages.push_back(std::stoi((*it)[1]));
    ASSERT_GE(percentages.size(), 2u) << shown;
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end())) << shown;
    EXPECT_LT(percentages.front(), percentages.back()) << shown;
    EXPECT_NE(shown.find("devices done: 0/1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Device 1 (10.77.0.10): updated"), std::string::npos) << shown;
    EXPECT_NE(shown.find("devices done: 1/1\r\n"), std::string::npos) << shown;
    // No plain phase lines on a terminal.
    EXPECT_EQ(shown.find("): erasing"), std::string::npos) << shown;
    // The results on standard output, without any of it.
    EXPECT_NE(run.out.find("1 updated"), std::string::npos) << run;
    EXPECT_EQ(run.out.find('\033'), std::string::npos) << run;
}

TEST_F(ProgressLabTest, WithoutATerminalOnePlainLinePerPhase)
{
    const NfuRun run = Nfu({"flash", m_Image, "--all"});
    ASSERT_EQ(run.status, 0) << run;
    const std::string prefix = "Device 1 (10.77.0.10): ";
    std::vector<std::string> progress, percentages;
    for (const std::string& line : SplitLines(run.err)) {
        if (line.rfind(prefix + "writing ", 0) == 0)
            percentages.push_back(line.substr(prefix.size() + 8));
        else if (line.rfind(prefix, 0) == 0)
            progress.push_back(line.substr(prefix.size()));
    }
    EXPECT_EQ(progress, (std::vector<std::string>{"update begins", "checking the platform", "connecting",
                                                  "waiting before the erase", "erasing", "writing", "finishing",
                                                  "restarting", "updated"}))
        << run;
    // Piped, a long write shows that it goes on: every tenth.
    EXPECT_EQ(percentages, (std::vector<std::string>{"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%",
                                                     "100%"}))
        << run;
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << run;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run;
    EXPECT_EQ(run.err.find("devices done"), std::string::npos) << run;

    // --quiet: the results alone.
    const NfuRun quiet = Nfu({"--quiet", "flash", m_Image, "--all"});
    ASSERT_EQ(quiet.status, 0) << quiet;
    EXPECT_EQ(quiet.err, "") << quiet;
    EXPECT_NE(quiet.out.find("1 updated"), std::string::npos) << quiet;
}

}  // namespace
}  // namespace nfuclitest
