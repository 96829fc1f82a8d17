// Prepares firmware images for the program: a plain image (it begins with
// the bytes 55 AA) is scrambled, a scrambled one is unscrambled.
//
//   scramble INPUT OUTPUT     plain in: scrambled out; scrambled in: plain out
//   scramble --check INPUT    says which of the two INPUT is, or neither
//
// Exit status: 0 done, 1 the file cannot be used or written, 2 wrong usage.
#include "common/firmware/FirmwareImage.h"
#include "common/firmware/Scrambler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The largest image the program loads.
constexpr size_t MAX_IMAGE_SIZE = 1048576;

using Bytes = std::vector<uint8_t>;

int Usage()
{
    std::fputs("usage: scramble INPUT OUTPUT     scramble a plain image, or unscramble a scrambled one\n"
               "       scramble --check INPUT    tell whether INPUT is a plain or a scrambled image\n",
               stderr);
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "scramble: %s\n", message.c_str());
    return 1;
}

bool ReadFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

const char* Describe(bxFirmwareImage::Kind kind)
{
    switch (kind) {
    case bxFirmwareImage::Kind::Plain:
        return "plain image";
    case bxFirmwareImage::Kind::Scrambled:
        return "scrambled image";
    default:
        return "neither a plain nor a scrambled image";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!check && (argc != 3 || argv[1][0] == '-'))
        return Usage();
    const std::string input = argv[check ? 2 : 1];

    Bytes image;
    if (!ReadFile(input, image))
        return Fail("cannot read " + input + ": " + std::strerror(errno));
    const bxFirmwareImage::Kind kind = bxFirmwareImage::Recognise(image.data(), image.size());
    if (check) {
        std::printf("%s: %s, %zu bytes\n", input.c_str(), Describe(kind), image.size());
        return kind == bxFirmwareImage::Kind::Wrong ? 1 : 0;
    }
    if (kind == bxFirmwareImage::Kind::Wrong)
        return Fail(input + " is " + Describe(kind) + " (it does not begin with 55 AA, plain or unscrambled)");
    if (image.size() > MAX_IMAGE_SIZE)
        return Fail(input + " has " + std::to_string(image.size()) + " bytes; the program loads at most " +
                    std::to_string(MAX_IMAGE_SIZE));

    // Recognise left the image plain; a plain input is to be scrambled.
    // (Its scrambled form never begins with 55 AA, see Scrambler.h.)
    if (kind == bxFirmwareImage::Kind::Plain)
        bxScrambler::Apply(image.data(), image.size());
    const std::string output = argv[2];
    if (!WriteFile(output, image))
        return Fail("cannot write " + output + ": " + std::strerror(errno));
    std::printf("%s: %s -> %s: %s\n", input.c_str(), Describe(kind), output.c_str(),
                kind == bxFirmwareImage::Kind::Plain ? "scrambled" : "plain");
    return 0;
}
