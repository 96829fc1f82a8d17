// The scramble tool prepares images that the program loads.
#include "EndpointFixture.h"

#include <sys/wait.h>

namespace {

using namespace nfutest;

// Runs the scramble tool as a child process and judges it by its exit status and the files it
// leaves. One test scrambles an image, loads it through the endpoint and turns it back; the other
// gives the tool unusable input.
class ScrambleToolTest : public EndpointTest {
protected:
    int RunTool(const std::string& arguments)
    {
        // std::system returns a wait status that must be unpacked to get the exit code. A tool
        // ended by a signal gives -1, which no test expects.
        const int status = std::system((std::string(NFU_SCRAMBLE_TOOL) + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Quoted(const wxString& path) { return "'" + path.ToStdString() + "'"; }
};

TEST_F(ScrambleToolTest, ScrambledImageLoadsAsTheOriginal)
{
    const Bytes image = MakeImage(70000, 0x0304);
    const wxString plain = WriteFile("plain.dfu", image);
    EXPECT_EQ(RunTool(Quoted(plain) + " " + Quoted(PathOf("scrambled.dfu"))), 0);
    const Bytes scrambled = ReadFile(PathOf("scrambled.dfu"));
    ASSERT_EQ(scrambled.size(), image.size());
    EXPECT_NE(scrambled, image);
    EXPECT_EQ(RunTool("--check " + Quoted(PathOf("scrambled.dfu"))), 0);

    ui.files.push_back(PathOf("scrambled.dfu"));
    ASSERT_TRUE(OpenFirmwareAndStart());
    EXPECT_EQ(RunImage(), image);

    // And back.
    EXPECT_EQ(RunTool(Quoted(PathOf("scrambled.dfu")) + " " + Quoted(PathOf("back.dfu"))), 0);
    EXPECT_EQ(ReadFile(PathOf("back.dfu")), image);
}

TEST_F(ScrambleToolTest, RefusesWhatTheProgramCouldNotUse)
{
    WriteFile("noise.dfu", Bytes(3000, 0x42));
    EXPECT_EQ(RunTool(Quoted(PathOf("noise.dfu")) + " " + Quoted(PathOf("out.dfu"))), 1);
    EXPECT_EQ(RunTool("--check " + Quoted(PathOf("noise.dfu"))), 1);
    EXPECT_EQ(RunTool(Quoted(PathOf("missing.dfu")) + " " + Quoted(PathOf("out.dfu"))), 1);
    // One byte more than 1 MiB (1048576).
    WriteFile("large.dfu", MakeImage(1048577));
    EXPECT_EQ(RunTool(Quoted(PathOf("large.dfu")) + " " + Quoted(PathOf("out.dfu"))), 1);
    // Three refused runs named out.dfu as their output; none may have left data in it.
    EXPECT_TRUE(ReadFile(PathOf("out.dfu")).empty());
    // A lone path without --check is a wrong call: 2, not the 1 of refused input.
    EXPECT_EQ(RunTool(Quoted(PathOf("noise.dfu"))), 2);

}

}  // namespace
