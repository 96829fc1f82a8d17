// What nfu flash shows on standard error, with a clock of the test's own:
// one plain line per phase change for logs, and on a terminal live lines
// (phase, percentage, speed, time left, the total) redrawn in place. The
// live output is played on a small terminal model, so the screen a person
// sees is checked, not the escape sequences that draw it.
#include "cli/NfuProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Plays the part of a run: it calls bxNfuProgress in the order device started, phases and
// progress, device ended, run ended, and compares what reaches the stream. Capture supplies that
// stream, Device builds the records, and Screen turns live output into the lines left in view. The
// clock is a function of the test, either fixed or reading a local `now`, so speeds and times left
// come out exact and nothing waits. Phase and progress calls know a device only by its numeric
// address, which must match the record it was started with.
constexpr uint32_t LAMP = 0x0A4D000A;
// The values are the dotted addresses used beside them, first part in the highest byte: 0x0A4D000B
// is 10.77.0.11.
constexpr uint32_t SPOT = 0x0A4D000B;
// A power of two, so that quarters and eighths are whole byte counts and the speeds print without
// rounding: a quarter in one second is 256.0 KiB/s.
constexpr uint32_t MIB = 1048576;

// The address goes in twice, as text for the lines shown and as the number for later calls;
// callers must give the same address in both. The defaults suit a device that is about to start;
// outcome and message are filled in for its end.
bxUpdateRecord Device(const char* name, const char* address, uint32_t value,
                      bxUpdateOutcome outcome = bxUpdateOutcome::NotTried, const char* message = "")
{
    bxUpdateRecord r;
    // Decoded as UTF-8 explicitly, since some names hold bytes beyond ASCII and a plain conversion
    // would depend on the machine's locale.
    r.name = wxString::FromUTF8(name);
    r.addressText = address;
    r.address = value;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// Collects what the progress writes to its stream.
#ifndef _WIN32
class Capture {
public:
    Capture() : m_Stream(open_memstream(&m_Buffer, &m_Size)) {}
    ~Capture()
    {
        // Closing comes first: it may still write to the buffer and move it. The buffer then
        // belongs to the caller and has to be freed separately.
        std::fclose(m_Stream);
        std::free(m_Buffer);
    }
    FILE* Stream() { return m_Stream; }
    // Returns everything written since the start, not just what is new, so it can be called again
    // after each step. Screen depends on this: it must replay the output from the first byte.
    std::string Text()
    {
        // The memory stream brings the buffer's address and size up to date only on a flush or
        // close, so both are read after this.
        std::fflush(m_Stream);
        return std::string(m_Buffer, m_Size);
    }

private:
    // Declared before m_Stream so that these two are initialised first. In the other order their
    // initial values would overwrite what opening the stream had stored.
    char* m_Buffer = nullptr;
    size_t m_Size = 0;
    FILE* m_Stream;
};
#else
// Windows has no memory streams: a temporary file, read back.
class Capture {
public:
    Capture() : m_Stream(std::tmpfile()) {}
    // Closing is enough here: the system removes a temporary file of this kind by itself.
    ~Capture() { std::fclose(m_Stream); }
    FILE* Stream() { return m_Stream; }
    std::string Text()
    {
        std::fflush(m_Stream);
        // The position after the flush is the end of the file and thus its length. The file is
        // opened in binary mode, so line feeds are not turned into two bytes and the count is
        // exact.
        std::string text(static_cast<size_t>(std::ftell(m_Stream)), '\0');
        std::rewind(m_Stream);
        text.resize(std::fread(text.data(), 1, text.size(), m_Stream));
        // Puts the position back at the end, so that later output is appended. C also asks for
        // such a call between reading a stream and writing to it.
        std::fseek(m_Stream, 0, SEEK_END);
        return text;
    }

private:
    FILE* m_Stream;
};
#endif

// The lines on a terminal after `output`: carriage return, line feed, the
// cursor up (ESC [ n A) and erase to the end of the screen (ESC [ J); trailing
// blanks and empty last lines left out.
std::vector<std::string> Screen(const std::string& output)
{
    // Starts with one empty line because `row` must always be an index into `lines`: a line feed
    // adds lines as needed, cursor up stops at 0, and the erase keeps the current line.
    std::vector<std::string> lines(1);
    size_t row = 0, column = 0;
    for (size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\r') {
            // Only moves the cursor. The old text stays until it is overwritten or erased, so a
            // redraw that forgets to erase shows its remains here.
            column = 0;
        } else if (c == '\n') {
            // A line feed also goes back to the first column, as terminals usually treat program
            // output. Rows that exist already, after a move up, keep their text.
            ++row;
            column = 0;
            if (lines.size() <= row)
                lines.resize(row + 1);
        } else if (c == '\033') {
            EXPECT_LT(i + 1, output.size());
            EXPECT_EQ(output[i + 1], '[') << "an escape sequence the terminal model does not know";
            size_t end = i + 2;
            while (end < output.size() && std::isdigit(static_cast<unsigned char>(output[end])))
                ++end;
            // Without a number the count is 1, as terminals read it: ESC [ A goes up one line, ESC
            // [ 3 A three.
            const int count = end > i + 2 ? std::atoi(output.substr(i + 2, end - i - 2).c_str()) : 1;
            if (end >= output.size())
                break;
            if (output[end] == 'A') {
                // Stops at the top line: from row 1, up 3 gives 0. The comparison is needed
                // because the row is unsigned and would wrap around to a huge index.
                row = row >= size_t(count) ? row - count : 0;
            } else if (output[end] == 'J') {
                // Cuts the line at the cursor and drops all lines below. The smaller value is
                // taken because the cursor may stand beyond the text: "abc" with column 5 must
                // stay "abc" and not grow.
                lines[row].resize(std::min(lines[row].size(), column));
                lines.resize(row + 1);
            } else {
                ADD_FAILURE() << "unknown escape sequence ending in " << output[end];
            }
            // Leaves `i` on the final letter; the loop's own step then moves past it.
            i = end;
        } else {
            // One byte counts as one column, so an accented letter takes two, and lines grow
            // without wrapping. The model therefore cannot show that a line is too wide; the width
            // test checks the length itself.
            std::string& line = lines[row];
            if (line.size() <= column)
                line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    // For a line of blanks the search finds nothing and returns the largest size_t; adding 1 wraps
    // it to 0, so the whole line is erased, as intended.
    for (std::string& line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

using Lines = std::vector<std::string>;

TEST(NfuProgressTest, PlainLinesOnePerPhaseChange)
{
    Capture capture;
    int64_t now = 0;
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Plain, 2, [&] { return now; });
    progress.OnDeviceStarted(Device("Lamp", "10.77.0.10", LAMP));
    // Not each state has a line: ST_NEXT_DEVICE and ST_FINISHED print nothing, and the second
    // ST_WRITING is no change. ST_CONNECTED shows as the wait before the erase.
    for (bxEndpointState state : {ST_NEXT_DEVICE, ST_CHECK_PLATFORM, ST_CONNECTING, ST_CONNECTED, ST_ERASING,
                                  ST_WRITING, ST_WRITING, ST_DISCONNECTING, ST_FINISHED, ST_WAITING_FOR_SETTINGS}) {
        progress.OnPhase(LAMP, state);
        now += 100;
        // Reported after each phase, but it counts only while writing: 256 of 1024 is 25 %, told
        // once as the tenth below, 20 %.
        progress.OnProgress(LAMP, 256, 1024);
    }
    progress.OnPhase(SPOT, ST_ERASING);  // no device of the run
    progress.OnDeviceEnded(Device("Lamp", "10.77.0.10", LAMP, bxUpdateOutcome::Updated));
    progress.OnDeviceStarted(Device("Spot", "10.77.0.11", SPOT));
    progress.OnPhase(SPOT, ST_CHECK_PLATFORM);
    progress.OnPhase(SPOT, ST_CONNECTING);
    progress.OnDeviceEnded(
        Device("Spot", "10.77.0.11", SPOT, bxUpdateOutcome::Failed, "unable to connect to device"));
    // In plain mode the end of the run adds no line; the expected text stops at Spot's failure.
    progress.OnRunEnded({});

    EXPECT_EQ(capture.Text(), "Lamp (10.77.0.10): update begins\n"
                              "Lamp (10.77.0.10): checking the platform\n"
                              "Lamp (10.77.0.10): connecting\n"
                              "Lamp (10.77.0.10): waiting before the erase\n"
                              "Lamp (10.77.0.10): erasing\n"
                              "Lamp (10.77.0.10): writing\n"
                              "Lamp (10.77.0.10): writing 20%\n"
                              "Lamp (10.77.0.10): writing 100%\n"  // the finish follows the whole image
                              "Lamp (10.77.0.10): finishing\n"
                              "Lamp (10.77.0.10): restarting\n"
                              "Lamp (10.77.0.10): updated\n"
                              "Spot (10.77.0.11): update begins\n"
                              "Spot (10.77.0.11): checking the platform\n"
                              "Spot (10.77.0.11): connecting\n"
                              "Spot (10.77.0.11): failed (unable to connect to device)\n");
}

TEST(NfuProgressTest, PlainLinesGiveThePercentageEveryTenth)
{
    // Piped, a long write must not look like a hang.
    Capture capture;
    // The clock stands still, which shows that plain lines depend on the percentage and not on
    // time passed.
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Plain, 1, [] { return int64_t(0); });
    progress.OnDeviceStarted(Device("Lamp", "10.77.0.10", LAMP));
    progress.OnPhase(LAMP, ST_WRITING);
    // 50 and 99 are below the first tenth, 100 gives 10 %, and 150 and 199 stay in it. 350 jumps
    // to 30 % without making up for 20 %, and 360 is silent. 999 is rounded down to 90 %, so 100 %
    // appears only when all is written.
    for (uint32_t written : {0u, 50u, 99u, 100u, 150u, 199u, 350u, 360u, 999u, 1000u})
        progress.OnProgress(LAMP, written, 1000);
    EXPECT_EQ(capture.Text(), "Lamp (10.77.0.10): update begins\n"
                              "Lamp (10.77.0.10): writing\n"
                              "Lamp (10.77.0.10): writing 10%\n"
                              "Lamp (10.77.0.10): writing 30%\n"
                              "Lamp (10.77.0.10): writing 90%\n"
                              "Lamp (10.77.0.10): writing 100%\n");
}

TEST(NfuProgressTest, JsonLinesOnePerEvent)
{
    Capture capture;
    int64_t now = 0;
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Json, 1, [&] { return now; });
    // The quotation marks in the name must come out escaped, or the line would be no valid JSON.
    bxUpdateRecord lamp = Device("Lamp \"1\"", "10.77.0.10", LAMP);
    lamp.macText = "00:50:C2:00:01:0A";
    progress.OnDeviceStarted(lamp);
    now = 500;
    progress.OnPhase(LAMP, ST_ERASING);
    progress.OnPhase(LAMP, ST_WRITING);
    now = 1500;
    progress.OnProgress(LAMP, 256, 1024);
    progress.OnProgress(LAMP, 260, 1024);  // still 25 %: told already
    progress.OnProgress(LAMP, 512, 1024);
    // The same record is used again with its outcome. The closing line keeps the last progress, 50
    // % and 512 bytes, and alone carries a result and a message.
    lamp.outcome = bxUpdateOutcome::Failed;
    lamp.message = "unable to write";
    now = 2000;
    progress.OnDeviceEnded(lamp);
    progress.OnRunEnded({});
    // Splits at line feeds only, so that a last line without its end is left over and noticed;
    // Screen would hide it.
    const Lines lines = [&] {
        Lines split;
        std::string text = capture.Text(), line;
        for (char c : text) {
            if (c == '\n') {
                split.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        EXPECT_TRUE(line.empty()) << "a line without its end";
        return split;
    }();
    // Compared as text, so the order of the keys and the form of the numbers count too: 500 ms is
    // 0.5 and the start is 0.0. The end of the run has no line of its own.
    EXPECT_EQ(lines, (Lines{
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"started","percent":0,"bytes":0,"seconds":0.0})",
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"erasing","percent":0,"bytes":0,"seconds":0.5})",
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"writing","percent":0,"bytes":0,"seconds":0.5})",
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"writing","percent":25,"bytes":256,"seconds":1.5})",
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"writing","percent":50,"bytes":512,"seconds":1.5})",
        R"({"device":"10.77.0.10","name":"Lamp \"1\"","mac":"00:50:C2:00:01:0A","phase":"ended","percent":50,"bytes":512,"seconds":2.0,"result":"failed","message":"unable to write"})",
    }));
}

TEST(NfuProgressTest, LiveLinesAreCutToTheTerminalsWidth)
{
    Capture capture;
    int64_t now = 0;
    // The last function gives the terminal's width. At 24 columns a live line may fill 23; many
    // terminals wrap once the last column is used, and the next move up would then miss a line.
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Live, 2, [&] { return now; }, [] { return 24; });
    progress.OnDeviceStarted(Device("Dimmer \xC3\xA9\xC3\xA9\xC3\xA9 on stage left", "10.77.0.10", LAMP));
    progress.OnPhase(LAMP, ST_WRITING);
    // An eighth of the image each second: 12, 25, 37 and finally 50 %. The steps are far enough
    // apart in time for the last one to be drawn.
    for (int step = 1; step <= 4; ++step) {
        now = step * 1000;
        progress.OnProgress(LAMP, step * MIB / 8, MIB);
    }
    // Never wrapped: each redraw overwrites exactly the lines it drew. The
    // speed goes first, then the label is shortened; the percentage stays.
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Dimmer...  writing  50%", "devices done: 0/2"}));
    // Measures the text just compared with the screen: 9 for the shortened label, 7 for the phase,
    // 3 for the percentage and two gaps of 2 make 23.
    for (const std::string& line : Lines{"Dimmer...  writing  50%"})
        EXPECT_EQ(line.size(), 23u);
    // A line that stays is written once and never redrawn: the terminal may wrap it.
    progress.OnDeviceEnded(Device("Dimmer", "10.77.0.10", LAMP, bxUpdateOutcome::Updated));
    progress.OnRunEnded({});
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Dimmer \xC3\xA9\xC3\xA9\xC3\xA9 on stage left (10.77.0.10): updated", "devices done: 1/2"}));
}

TEST(NfuProgressTest, ControlCharactersOfANameAreShownAsQuestionMarks)
{
    // Both modes are tried, since both put the name into their lines. A line feed let through
    // would split a line and, in live mode, upset the number of lines to go back.
    for (bool live : {false, true}) {
        Capture capture;
        bxNfuProgress progress(capture.Stream(), live ? bxNfuProgress::Mode::Live : bxNfuProgress::Mode::Plain, 1, [] { return int64_t(0); });
        progress.OnDeviceStarted(Device("Lamp\x1B[2J\n", "10.77.0.10", LAMP));
        progress.OnPhase(LAMP, ST_CONNECTING);
        progress.OnDeviceEnded(Device("Lamp\x1B[2J\n", "10.77.0.10", LAMP, bxUpdateOutcome::Updated));
        progress.OnRunEnded({});
        const std::string output = capture.Text();
        // Looks for the name's own sequence and not for any escape character, because live mode
        // writes escape sequences itself to redraw.
        EXPECT_EQ(output.find("\x1B[2J"), std::string::npos) << live;
        EXPECT_NE(output.find("Lamp?[2J? (10.77.0.10): updated\n"), std::string::npos) << live;
    }
}

TEST(NfuProgressTest, LiveLinesAreRedrawnInPlace)
{
    Capture capture;
    int64_t now = 0;
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Live, 2, [&] { return now; });
    progress.OnDeviceStarted(Device("Lamp", "10.77.0.10", LAMP));
    progress.OnPhase(LAMP, ST_ERASING);
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Lamp (10.77.0.10)  erasing", "devices done: 0/2"}));

    progress.OnPhase(LAMP, ST_WRITING);
    now = 1000;
    // 256 KiB in the first second of writing gives the speed; the 768 KiB still to come take 3 s
    // at that rate.
    progress.OnProgress(LAMP, MIB / 4, MIB);
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Lamp (10.77.0.10)  writing  25%  256.0 KiB/s  3 s left", "devices done: 0/2"}));

    // Every block is acknowledged: the line is redrawn a few times a second only.
    now = 1100;
    // Only 100 ms after the last redraw. Drawn now, the speed would have dropped to about 233
    // KiB/s, so the unchanged line shows that the call was held back.
    progress.OnProgress(LAMP, MIB / 4 + 256, MIB);
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Lamp (10.77.0.10)  writing  25%  256.0 KiB/s  3 s left", "devices done: 0/2"}));
    now = 2000;
    // A second after the last redraw the line is drawn again: 512 KiB in 2 s is the same speed,
    // and the other half takes 2 s.
    progress.OnProgress(LAMP, MIB / 2, MIB);
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Lamp (10.77.0.10)  writing  50%  256.0 KiB/s  2 s left", "devices done: 0/2"}));

    progress.OnPhase(LAMP, ST_DISCONNECTING);
    // The final line takes the place of the live one and stays above the total; later redraws must
    // leave it alone, as the next checks show.
    progress.OnDeviceEnded(Device("Lamp", "10.77.0.10", LAMP, bxUpdateOutcome::Updated));
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Lamp (10.77.0.10): updated", "devices done: 1/2"}));

    progress.OnDeviceStarted(Device("Spot", "10.77.0.11", SPOT));
    progress.OnPhase(SPOT, ST_CONNECTING);
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Lamp (10.77.0.10): updated", "Spot (10.77.0.11)  connecting", "devices done: 1/2"}));
    progress.OnDeviceEnded(
        Device("Spot", "10.77.0.11", SPOT, bxUpdateOutcome::Failed, "unable to connect to device"));
    progress.OnRunEnded({});
    const std::string output = capture.Text();
    EXPECT_EQ(Screen(output), (Lines{"Lamp (10.77.0.10): updated",
                                     "Spot (10.77.0.11): failed (unable to connect to device)",
                                     "devices done: 2/2"}));
    EXPECT_EQ(output.back(), '\n');  // the shell's prompt comes on a line of its own
}

TEST(NfuProgressTest, LiveLinesOfDevicesUpdatedAtOnce)
{
    Capture capture;
    int64_t now = 0;
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Live, 3, [&] { return now; });
    progress.OnDeviceStarted(Device("Lamp", "10.77.0.10", LAMP));
    // Both are active now, and their live lines stand in the order in which they started.
    progress.OnDeviceStarted(Device("Spot", "10.77.0.11", SPOT));
    progress.OnPhase(LAMP, ST_WRITING);
    progress.OnPhase(SPOT, ST_ERASING);
    now = 1000;
    progress.OnProgress(LAMP, MIB / 4, MIB);
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Lamp (10.77.0.10)  writing  25%  256.0 KiB/s  3 s left",
                                             "Spot (10.77.0.11)  erasing", "devices done: 0/3"}));
    // Spot ends while Lamp is still writing. Its final line moves above the live lines, so Lamp's
    // line slides down one place with its figures unchanged.
    progress.OnDeviceEnded(
        Device("Spot", "10.77.0.11", SPOT, bxUpdateOutcome::Failed, "unable to erase the device"));
    EXPECT_EQ(Screen(capture.Text()),
              (Lines{"Spot (10.77.0.11): failed (unable to erase the device)",
                     "Lamp (10.77.0.10)  writing  25%  256.0 KiB/s  3 s left", "devices done: 1/3"}));
    progress.OnDeviceEnded(Device("Lamp", "10.77.0.10", LAMP, bxUpdateOutcome::Updated));
    // The run was announced with three devices but only two took part, so the total ends at 2/3
    // and is not rounded up.
    progress.OnRunEnded({});
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Spot (10.77.0.11): failed (unable to erase the device)",
                                             "Lamp (10.77.0.10): updated", "devices done: 2/3"}));
}

TEST(NfuProgressTest, LiveLineForADeviceInterruptedMidWrite)
{
    Capture capture;
    int64_t now = 0;
    bxNfuProgress progress(capture.Stream(), bxNfuProgress::Mode::Live, 1, [&] { return now; });
    progress.OnDeviceStarted(Device("Lamp", "10.77.0.10", LAMP));
    progress.OnPhase(LAMP, ST_WRITING);
    now = 500;
    progress.OnProgress(LAMP, 1000 * 256, 4000 * 256);
    // The end comes straight from the writing phase, at 25 %. The live line must vanish all the
    // same, and an interrupted device counts as done, hence 1/1.
    progress.OnDeviceEnded(
        Device("Lamp", "10.77.0.10", LAMP, bxUpdateOutcome::Interrupted, "the update was interrupted"));
    progress.OnRunEnded({});
    EXPECT_EQ(Screen(capture.Text()), (Lines{"Lamp (10.77.0.10): interrupted (the update was interrupted)",
                                             "devices done: 1/1"}));
}

}  // namespace
