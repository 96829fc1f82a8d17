// nfu screenshot and nfu image in the lab: the BMP file shows the device's
// display pixel for pixel; an image file is described (form, size,
// platform, erase word, checksum) plain or scrambled, and a foreign file is
// refused, without a datagram.
#include "labsupport/NfuLab.h"

#include "common/firmware/Scrambler.h"

#include <wx/image.h>

#include <cstdio>

namespace nfuclitest {
namespace {

using ScreenshotImageLabTest = NfuLabTest;

// Two devices with different display sizes are read, so a width or height taken for granted would
// fail on one of them. The simulator's own picture is the reference for each file.
TEST_F(ScreenshotImageLabTest, ScreenshotReadsBackAsTheDevicesPicture)
{
    // A fatal failure inside Start would return from Start alone; the macro ends the test there
    // instead of letting it go on without devices.
    ASSERT_NO_FATAL_FAILURE(Start(2, [](int i, devsim::DeviceConfig& device) {
        if (i == 1) {
            device.screenWidth = 96;
            device.screenHeight = 40;
        }
    }));
    for (int device : {0, 1}) {
        SCOPED_TRACE(device);
        const std::string path = PathOf("display" + std::to_string(device) + ".bmp");
        const NfuRun run = Nfu({"screenshot", "--ip", Address(device), "--output", path});
        ASSERT_EQ(run.status, 0) << run;
        EXPECT_NE(run.out.find("(" + Address(device) + ") saved to " + path), std::string::npos) << run;

        wxImage image;
        ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_BMP));
        const devsim::DisplayPicture picture = Simulator().Picture(size_t(device));
        // The sizes must match before the loop, whose coordinates come from the device's picture
        // and would otherwise run outside the image.
        ASSERT_EQ(image.GetWidth(), picture.Width());
        ASSERT_EQ(image.GetHeight(), picture.Height());
        // Mismatches are counted rather than checked one by one: 96 x 40 is 3840 pixels, and a
        // shifted picture would flood the output.
        int lit = 0, wrong = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                // Colour 1 of the device's colour table is light blue.
                const bool shown =
                    image.GetRed(x, y) == 0x40 && image.GetGreen(x, y) == 0xC0 && image.GetBlue(x, y) == 0xFF;
                // Both sides are bool, so a difference adds 1. A pixel of any colour but light
                // blue counts as unlit.
                wrong += shown != picture.Pixel(x, y);
                lit += shown;
            }
        EXPECT_EQ(wrong, 0);
        // Two blank pictures would also agree in every pixel; at least one lit pixel shows that
        // something was compared.
        EXPECT_GT(lit, 0);
    }

    const NfuRun nobody = Nfu({"screenshot", "--ip", "10.77.0.99", "--output", PathOf("none.bmp")});
    EXPECT_EQ(nobody.status, 1) << nobody;
    EXPECT_NE(nobody.err.find("no device answers from 10.77.0.99"), std::string::npos) << nobody;
}

TEST_F(ScreenshotImageLabTest, ImageDescribesPlainAndScrambledFilesAndRefusesForeignOnes)
{
    ASSERT_NO_FATAL_FAILURE(Start(1));
    const Bytes plain = MakeImage(3000, 0x0A0B);
    // Apply works in place, so it gets a copy and the plain bytes stay usable for the checksum and
    // the plain file.
    Bytes scrambled = plain;
    bxScrambler::Apply(scrambled.data(), scrambled.size());
    char crc[16];
    // The checksum is that of the plain bytes and is expected for both files, so the scrambled one
    // must be unscrambled before it is described.
    std::snprintf(crc, sizeof crc, "%08X", ChecksumOf(plain));
    const struct {
        const char* form;
        std::string file;
    } images[] = {{"plain", WriteFile("plain.dfu", plain)}, {"scrambled", WriteFile("scrambled.dfu", scrambled)}};
    for (const auto& image : images) {
        const NfuRun run = Nfu({"image", image.file});
        EXPECT_EQ(run.status, 0) << run;
        // The whole output is compared, so an extra line fails too. 3000 / 256 is 11.7, and the
        // started block counts: 12.
        EXPECT_EQ(run.out, "file: " + image.file + "\nform: " + image.form +
                               "\nsize: 3000 bytes (12 blocks of 256)\nplatform: 0x0A0B\nerase word: DE AD BE EF\n"
                               "crc32: " + crc + "\n")
            << run;
    }

    // A PNG signature and filler under a .dfu name: the refusal has to come from the content, not
    // from the extension.
    Bytes foreign = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    foreign.resize(600, 0x42);
    const std::string file = WriteFile("picture.dfu", foreign);
    const NfuRun refused = Nfu({"image", file});
    // Unusable input ends with 2, unlike the 1 of a device that does not answer.
    EXPECT_EQ(refused.status, 2) << refused;
    EXPECT_EQ(refused.out, "") << refused;
    EXPECT_NE(refused.err.find(file + " is no firmware image: neither plain nor scrambled."), std::string::npos)
        << refused;
    EXPECT_EQ(DatagramsReceived(), 0u);
}

}  // namespace
}  // namespace nfuclitest
