// What nfu shows a person, and how it ends when the world does not play
// along: live lines on a narrow terminal (cut, never wrapped) and none on a
// dumb one, Ctrl+C with several devices in the middle of their update, and
// a host without any route, where the scan cannot even be sent.
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"

#include <nlohmann/json.hpp>

#include <csignal>

namespace nfuclitest {
namespace {

// The screen of a terminal `columns` wide after `output`, as a VT100 shows
// it: printable characters (UTF-8) wrap at the last column, carriage return,
// line feed, cursor up (ESC [ n A), erase below (ESC [ J) and erase the line
// (ESC [ K). Trailing blanks and empty last lines left out.
std::vector<std::string> WrappingScreen(const std::string& output, size_t columns)
{
    std::vector<std::vector<std::string>> cells(1);
    size_t row = 0, column = 0;
    bool pendingWrap = false;
    auto at = [&](size_t r) -> std::vector<std::string>& {
        if (cells.size() <= r)
            cells.resize(r + 1);
        return cells[r];
    };
    for (size_t i = 0; i < output.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        if (c == '\r') {
            column = 0;
            pendingWrap = false;
        } else if (c == '\n') {
            ++row;
            pendingWrap = false;
            at(row);
        } else if (c == 0x1B && i + 1 < output.size() && output[i + 1] == '[') {
            size_t end = i + 2;
            while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end])))
                ++end;
            const size_t count = end > i + 2 ? std::stoul(output.substr(i + 2, end - i - 2)) : 1;
            if (end >= output.size())
                break;
            pendingWrap = false;
            if (output[end] == 'A') {
                row = row >= count ? row - count : 0;
            } else if (output[end] == 'J') {
                at(row).resize(std::min(at(row).size(), column));
                cells.resize(row + 1);
            } else if (output[end] == 'K') {
                at(row).resize(std::min(at(row).size(), column));
            } else {
                ADD_FAILURE() << "an escape sequence the terminal model does not know: " << output[end];
            }
            i = end;
        } else if (c >= 0x20 && (c & 0xC0) != 0x80) {
            std::string character(1, char(c));
            while (i + 1 < output.size() && (static_cast<unsigned char>(output[i + 1]) & 0xC0) == 0x80)
                character += output[++i];
            if (pendingWrap) {
                ++row;
                column = 0;
                pendingWrap = false;
            }
            std::vector<std::string>& line = at(row);
            if (line.size() <= column)
                line.resize(column + 1, " ");
            line[column] = character;
            if (column + 1 == columns)
                pendingWrap = true;
            else
                ++column;
        }
    }
    std::vector<std::string> lines;
    for (const std::vector<std::string>& line : cells) {
        std::string text;
        for (const std::string& character : line)
            text += character;
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

class HonestOutputLabTest : public NfuLabTest {
protected:
    // nfu on a pseudo-terminal of `columns` columns with this environment.
    NfuRun OnTerminal(const std::vector<std::string>& args, int columns, const std::vector<std::string>& environment)
    {
        // stty sets the terminal's size as a person's window would, then nfu
        // takes the shell's place.
        std::vector<std::string> argv = {"sh", "-c", "stty cols " + std::to_string(columns) + " rows 24 && exec \"$@\"",
                                         "sh", NFU_CLI_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        NfuRunOptions options;
        options.terminal = true;
        options.environment = Environment();
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        std::string error;
        std::unique_ptr<NfuProcess> process = NfuProcess::Start(Lab().HostNamespace(), argv, options, &error);
        EXPECT_TRUE(process) << error;
        return WaitForNfu(std::move(process));
    }

    static nlohmann::json Report(const std::string& text)
    {
        const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
        EXPECT_TRUE(report.is_object()) << text;
        return report;
    }
};

TEST_F(HonestOutputLabTest, ANarrowTerminalGetsLinesCutToItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, [](int, devsim::DeviceConfig& device) {
        device.name = "Dimmer stage left";
        device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 10;
    }));
    const std::string image = WriteFile("fw.dfu", MakeImage(32768));
    const NfuRun run = OnTerminal({"flash", image, "--all"}, 40, {"TERM=xterm"});
    ASSERT_EQ(run.status, 0) << run;
    // Redrawn in place, the percentage kept and the label shortened to fit.
    ASSERT_NE(run.err.find("\033[J"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Dimmer stage left (10....  writing "), std::string::npos) << run.err;
    const std::vector<std::string> screen = WrappingScreen(run.err, 40);
    size_t done = 0;
    for (const std::string& line : screen) {
        EXPECT_EQ(line.find("writing"), std::string::npos) << "a piece of a live line was left behind:\n" << run.err;
        done += line.rfind("devices done", 0) == 0;
    }
    EXPECT_EQ(done, 1u) << run.err;
    EXPECT_EQ(screen.back(), "devices done: 1/1") << run.err;
    EXPECT_NE(run.out.find("1 updated"), std::string::npos) << run;
}

TEST_F(HonestOutputLabTest, NoCursorControlOnADumbTerminalOrWithNoColor)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const std::string image = WriteFile("fw.dfu", MakeImage(4096));
    const struct {
        std::vector<std::string> environment;
        std::vector<std::string> args;
    } cases[] = {
        {{"TERM=dumb"}, {"flash", image, "--ip", Address(0)}},
        {{"TERM=xterm", "NO_COLOR=1"}, {"flash", image, "--ip", Address(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.back());
        const NfuRun run = OnTerminal(c.args, 80, c.environment);
        ASSERT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.err.find('\033'), std::string::npos) << run;
        // The plain lines instead, with the percentage.
        EXPECT_NE(run.err.find("): writing 50%"), std::string::npos) << run;
        EXPECT_NE(run.err.find("): updated"), std::string::npos) << run;
    }
}

TEST_F(HonestOutputLabTest, CtrlCNamesEveryDeviceMidUpdateAndWarnsOnlyPastTheErase)
{
    // Two devices are being written (slowly) when Ctrl+C comes; the third
    // answers its connect late, so it is still before its erase.
    ASSERT_NO_FATAL_FAILURE(Start(3, [](int i, devsim::DeviceConfig& device) {
        if (i < 2)
            device.faults.opcodeDelayMs[devsim::OP_WRITE_ACK] = 40;
        else
            device.faults.opcodeDelayMs[devsim::OP_CONNECT_ACK] = 3000;
    }));
    std::unique_ptr<NfuProcess> nfu =
        StartNfu({"flash", WriteFile("fw.dfu", MakeImage(65536)), "--all", "--parallel", "3", "--report", "-"});
    ASSERT_TRUE(nfu);
    auto written = [&](int device) {
        size_t blocks = 0;
        for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_WRITE_BLOCK))
            blocks += entry.local == bxProtocol::ParseAddress(Address(device));
        return blocks;
    };
    ASSERT_TRUE(Simulator().WaitUntil([&] { return written(0) >= 5 && written(1) >= 5; }, 30000)) << nfu->Stderr();
    nfu->Signal(SIGINT);
    ASSERT_TRUE(nfu->Wait(5000)) << "nfu goes on after Ctrl+C";
    EXPECT_EQ(nfu->ExitStatus(), 130);
    const std::string err = nfu->Stderr();
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(err.find("stopped while Device " + std::to_string(i + 1) + " (" + Address(i) +
                           ") was being updated: it may be left without working firmware"),
                  std::string::npos)
            << err;
    EXPECT_NE(err.find("stopped while Device 3 (" + Address(2) +
                       ") was being updated, before its erase: its firmware is untouched"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Device 3 (" + Address(2) + ") was being updated: it may be left"), std::string::npos) << err;
    for (const devsim::LogEntry& entry : Simulator().Received(devsim::OP_ERASE))
        EXPECT_NE(entry.local, bxProtocol::ParseAddress(Address(2))) << "the third device was erased";

    // Interrupted everywhere: the report on standard output and the counts.
    const nlohmann::json report = Report(nfu->Stdout());
    EXPECT_EQ(report["summary"]["interrupted"], 3) << report.dump(2);
    EXPECT_EQ(report["summary"]["failed"], 0) << report.dump(2);
    for (const nlohmann::json& device : report["devices"])
        EXPECT_EQ(device["result"], "interrupted") << report.dump(2);
    EXPECT_NE(err.find("0 failed, 0 not tried, 3 interrupted"), std::string::npos) << err;
}

TEST_F(HonestOutputLabTest, NoRouteIsOneErrorAndExitOne)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    // The host's only link goes: nothing but loopback is left, and no route.
    ASSERT_TRUE(Lab().RemoveLink(0));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--rounds", "3", "scan"}, std::vector<std::string>{"--quiet", "scan"},
          std::vector<std::string>{"--rounds", "3", "identify", "--all", "--format", "json"}}) {
        const NfuRun run = Nfu(args, 30000);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_EQ(run.err, "nfu: no route to any network: the scan could not be sent (is a network interface up, "
                           "with an IPv4 address and a route?)\n")
            << run;
        EXPECT_EQ(run.out, "") << run;
    }
    // The details with --verbose, in nfu's words.
    const NfuRun verbose = Nfu({"--rounds", "3", "--verbose", "scan"}, 30000);
    EXPECT_EQ(verbose.status, 1) << verbose;
    EXPECT_NE(verbose.err.find("nfu: debug: no route to 255.255.255.255"), std::string::npos) << verbose;
    for (const std::string& line : SplitLines(verbose.err))
        EXPECT_EQ(line.rfind("nfu: ", 0), 0u) << "not nfu's line: " << line;
}

}  // namespace
}  // namespace nfuclitest
