// Firmware images: the scrambler, recognising plain and scrambled images,
// and choosing and loading an image file.
#include "EndpointFixture.h"
#include "OwnNetworkNamespace.h"
#include "PortHolder.h"
#include "app/StatusText.h"

#include "common/firmware/FirmwareImage.h"
#include "common/firmware/Scrambler.h"

#include <wx/filedlg.h>
#include <wx/log.h>

#include <sys/stat.h>

namespace {

using namespace nfutest;
using Kind = bxFirmwareImage::Kind;

// Works on its own copy, so the caller keeps the original. Applying it twice gives the original
// back, so it also unscrambles.
Bytes Scrambled(Bytes bytes)
{
    bxScrambler::Apply(bytes.data(), bytes.size());
    return bytes;
}

// Collects the error lines the toolkit logs while it exists.
class ErrorLogCapture : public wxLog {
public:
    // Takes over as the active log target and puts the previous one back on destruction, so
    // captures must end in the reverse order of their start.
    ErrorLogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~ErrorLogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> lines;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        // Lower levels are more severe in wxLog, so this keeps fatal errors as well as errors and
        // drops warnings and the rest.
        if (level <= wxLOG_Error)
            lines.push_back(message);
    }

private:
    wxLog* m_previous;
};

TEST(ScramblerTest, KeystreamIsFixedAndItsOwnInverse)
{
    // Images prepared for the field unscramble only as long as these bytes hold.
    Bytes zeros(16, 0);
    // Scrambling zeros shows the keystream itself, since XOR with 0 changes nothing.
    EXPECT_EQ(Scrambled(zeros), (Bytes{0x17, 0x89, 0x31, 0x57, 0xC4, 0x96, 0xFD, 0xF7, 0x7B, 0x62, 0x72, 0x3A, 0xAC,
                                       0xD5, 0xD3, 0x40}));
    // The length is part of the key.
    const Bytes longer = Scrambled(Bytes(17, 0));
    // 17 zeros are scrambled and only their first 16 bytes compared, so the difference comes from
    // the key and not from the extra byte.
    EXPECT_NE(Bytes(longer.begin(), longer.begin() + 16), Scrambled(zeros));

    const Bytes image = MakeImage(300000);
    const Bytes scrambled = Scrambled(image);
    size_t unchanged = 0;
    for (size_t i = 0; i < image.size(); ++i)
        unchanged += image[i] == scrambled[i];
    // The bound is 3000 equal bytes for 300000, well above the roughly 1170 expected by chance, so
    // a sound keystream does not fail here.
    EXPECT_LT(unchanged, image.size() / 100);  // about 1 in 256 by chance
    EXPECT_EQ(Scrambled(scrambled), image);
}

TEST(ScramblerTest, NoScrambledImageLooksPlain)
{
    // Otherwise the program would send such an image still scrambled.
    for (size_t length = 2; length <= bxFirmwareImage::MAX_SIZE + 1; ++length) {
        uint8_t start[2] = {0x55, 0xAA};
        // Repeats by hand the start of the keystream: the state begins as length plus SEED, is
        // stepped with each position, and its low byte is XORed in. Only two bytes are worked out
        // per length, because scrambling whole images of every length would mean over 500 billion
        // bytes. This must stay in step with bxScrambler::Apply, or the test proves nothing about
        // real images.
        uint32_t state = uint32_t(length) + bxScrambler::SEED;
        state = bxScrambler::Step(state, 0);
        start[0] ^= uint8_t(state);
        state = bxScrambler::Step(state, 1);
        start[1] ^= uint8_t(state);
        ASSERT_FALSE(bxFirmwareImage::HasSignature(start, 2)) << length;
    }
}

TEST(FirmwareImageTest, RecognisesPlainAndScrambledImages)
{
    struct Case {
        const char* what;
        Bytes file;
        Kind kind;
        // Recognise works in place: a scrambled image is left unscrambled in the buffer, while
        // plain and wrong input must come back untouched.
        Bytes afterwards;
    };
    const Bytes image = MakeImage(1000);
    Bytes noise(1000);
    // Starts with 0x07 0x26, so it has no plain signature.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 31 + 7);
    const Case cases[] = {
        {"plain", image, Kind::Plain, image},
        {"scrambled", Scrambled(image), Kind::Scrambled, image},
        {"neither", noise, Kind::Wrong, noise},
        {"empty", {}, Kind::Wrong, {}},
        {"half a signature", {0x55}, Kind::Wrong, {0x55}},
        {"signature alone", {0x55, 0xAA}, Kind::Plain, {0x55, 0xAA}},
        {"scrambled signature alone", Scrambled({0x55, 0xAA}), Kind::Scrambled, {0x55, 0xAA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy is needed because Recognise may change the buffer. In the empty case the length
        // is 0 and the pointer may be null.
        Bytes bytes = c.file;
        EXPECT_EQ(bxFirmwareImage::Recognise(bytes.data(), bytes.size()), c.kind);
        EXPECT_EQ(bytes, c.afterwards);
    }
}

class FirmwareLoadingTest : public EndpointTest {};

TEST_F(FirmwareLoadingTest, DialogOffersTheLastChosenFile)
{
    // The file queue is still empty, which the recording interface answers as Cancel.
    EXPECT_FALSE(OpenFirmwareAndStart());  // cancelled
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].message, "Select new Firmware");
    EXPECT_EQ(ui.asked[0].defaultDir, "");
    EXPECT_EQ(ui.asked[0].defaultFile, "");
    EXPECT_EQ(ui.asked[0].wildcard, "Firmware (*dfu)|*dfu");
    EXPECT_TRUE(ui.asked[0].style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(ui.asked[0].name, "filedlg");
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
    EXPECT_TRUE(ui.messages.empty());

    const wxString path = WriteFile("first.dfu", MakeImage(600));
    ui.files.push_back(path);
    EXPECT_TRUE(OpenFirmwareAndStart());
    // The successful choice left the endpoint in ST_NEXT_DEVICE, where another choice would be
    // refused before its dialog opened.
    endpoint.SetState(ST_IDLE);
    EXPECT_FALSE(OpenFirmwareAndStart());
    ASSERT_EQ(ui.asked.size(), 3u);
    // Index 2 is the third dialog: the first was cancelled, the second chose the file, and this
    // one must offer that path again.
    EXPECT_EQ(ui.asked[2].defaultFile, path);
}

TEST_F(FirmwareLoadingTest, PlainAndScrambledImagesStartTheUpdate)
{
    const Bytes image = MakeImage(1000, 0x0304);
    for (const Bytes& file : {image, Scrambled(image)}) {
        // The second pass would otherwise begin in the ST_NEXT_DEVICE state left by the first and
        // be refused.
        endpoint.SetState(ST_IDLE);
        ui.files.push_back(WriteFile("image.dfu", file));
        ASSERT_TRUE(OpenFirmwareAndStart());
        EXPECT_EQ(endpoint.GetState(), ST_NEXT_DEVICE);
        EXPECT_EQ(bxStatusText(endpoint), "Ready");
        ASSERT_EQ(endpoint.Updates().GetImage().Size(), image.size());
        // Both files must end as the same plain bytes, so the run never holds scrambled data.
        EXPECT_EQ(RunImage(), image);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FirmwareLoadingTest, UnusableFilesLeaveTheEndpointIdle)
{
    Bytes noise(5000, 0x33);
    // One byte over the limit and otherwise a proper image, so its size is the only reason to
    // refuse it.
    Bytes tooLarge = MakeImage(bxFirmwareImage::MAX_SIZE + 1);
    struct Case {
        const char* what;
        wxString path;
        const char* message;  // null: none of the endpoint's own
        bool logged;
    };
    // All files are written before the loop runs, so each needs its own name. Files that can be
    // read but not used give a message from the program; a missing file or a folder gives only the
    // toolkit's log line.
    const Case cases[] = {
        {"neither plain nor scrambled", WriteFile("noise.dfu", noise), "Firmware File is wrong", false},
        {"empty", WriteFile("empty.dfu", {}), "Firmware File is wrong", false},
        {"one byte", WriteFile("one.dfu", {0x55}), "Firmware File is wrong", false},
        {"larger than the buffer", WriteFile("large.dfu", tooLarge),
         "Firmware File is too large: at most 1048576 bytes fit.", false},
        {"missing", PathOf("missing.dfu"), nullptr, true},
        {"a folder", PathOf(""), nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        // Made afresh for each case, so `lines` holds only what this attempt logged.
        ErrorLogCapture log;
        ui.files.push_back(c.path);
        EXPECT_FALSE(OpenFirmwareAndStart());
        EXPECT_EQ(endpoint.GetState(), ST_IDLE);
        EXPECT_EQ(endpoint.Updates().GetImage().Size(), 0u);
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
            EXPECT_EQ(ui.messages[0].caption, "Error");
            EXPECT_TRUE(ui.messages[0].style & wxICON_ERROR);
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        EXPECT_EQ(!log.lines.empty(), c.logged);
        // Ticks would let a wrongly started run send something, so an empty `sent` afterwards
        // shows that none began.
        endpoint.Ticks(3);
        EXPECT_TRUE(endpoint.sent.empty());  // no update started
    }
}

TEST_F(FirmwareLoadingTest, ImageFillingTheBufferExactlyIsAccepted)
{
    // The other side of the size limit: 1048576 bytes are accepted, while the test above has
    // 1048577 refused.
    const Bytes image = MakeImage(bxFirmwareImage::MAX_SIZE);
    ui.files.push_back(WriteFile("full.dfu", image));
    ASSERT_TRUE(OpenFirmwareAndStart());
    EXPECT_EQ(endpoint.Updates().GetImage().Size(), bxFirmwareImage::MAX_SIZE);
    EXPECT_EQ(RunImage(), image);
}

TEST_F(FirmwareLoadingTest, OnlyWhenIdle)
{
    // Queued once for all three states: a refusal comes before the dialog, so the file is never
    // taken.
    ui.files.push_back(WriteFile("image.dfu", MakeImage(600)));
    for (bxEndpointState busy : {ST_SCANNING, ST_WRITING, ST_SETTING_MAC}) {
        endpoint.SetState(busy);
        EXPECT_FALSE(OpenFirmwareAndStart());
        EXPECT_EQ(endpoint.GetState(), busy);
    }
    EXPECT_TRUE(ui.asked.empty());
}

// A plain TEST, because the EndpointTest fixture would create its endpoint before the port could
// be occupied.
TEST(FirmwareLoadingWithoutSocketTest, IsRefusedBeforeAskingForAFile)
{
    NFU_ENTER_OWN_NETWORK_NAMESPACE(ns);
    // Must come before the endpoint, which then finds the port taken and is left without a socket.
    PortHolder holder;
    ASSERT_TRUE(holder.Bound());
    RecordingUserInterface ui;
    RecordingEndpoint endpoint;
    ASSERT_FALSE(endpoint.HasSocket());
    // Drops anything reported while the endpoint was being created, so that the count below covers
    // the refusal alone.
    ui.messages.clear();
    EXPECT_FALSE(bxFirmwareChoice(endpoint, nullptr).ChooseAndStart());
    EXPECT_TRUE(ui.asked.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No firmware can be loaded: the Firmware Update Socket is not working.");
    EXPECT_EQ(ui.messages[0].caption, "Error");
    EXPECT_EQ(endpoint.GetState(), ST_IDLE);
}

}  // namespace
