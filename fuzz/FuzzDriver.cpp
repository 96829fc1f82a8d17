// Bounded fuzz driver: feeds LLVMFuzzerTestOneInput with the seed inputs of a
// corpus folder, then with random and mutated inputs until the time is up.
// Deterministic for a given --seed. Faults show as sanitizer reports or
// toolkit assertions (which abort here).
#include "support/PrivateNetwork.h"
#include "support/ToolkitSession.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Fallback for targets without setup of their own. Being weak, it gives way at link time to a
// normal definition in the target.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) { return 0; }

namespace {

using Input = std::vector<uint8_t>;

// Each file becomes one input. A file that cannot be opened adds an empty input, and a folder that
// cannot be opened yields no seeds, so main starts from random data.
std::vector<Input> ReadCorpus(const std::string& folder)
{
    std::vector<Input> inputs;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return inputs;
    while (dirent* entry = readdir(dir)) {
        // Skips "." and ".." along with hidden files.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream file(folder + "/" + entry->d_name, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    closedir(dir);
    return inputs;
}

// Applies one to four random edits in place, each to the result of the one before. Edits that
// index a byte need a non-empty input because rng() % 0 is undefined, so an empty input can grow
// only through the insert case.
void Mutate(Input& input, std::mt19937& rng, size_t maxSize)
{
    std::uniform_int_distribution<int> kind(0, 5);
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < steps; ++i) {
        switch (kind(rng)) {
        case 0:  // flip a bit
            if (!input.empty())
                input[rng() % input.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1:  // set a byte to an interesting value
            if (!input.empty()) {
                static const uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x10, 0x55, 0xAA};
                input[rng() % input.size()] = values[rng() % sizeof values];
            }
            break;
        case 2:  // truncate
            // The new length is at most size - 1, so this always shortens and may leave nothing.
            if (!input.empty())
                input.resize(rng() % input.size());
            break;
        case 3:  // insert random bytes
            if (input.size() < maxSize) {
                // The + 1 lets the position be the end, so bytes can also be appended.
                const size_t at = input.empty() ? 0 : rng() % (input.size() + 1);
                const size_t count = 1 + rng() % 8;
                for (size_t k = 0; k < count && input.size() < maxSize; ++k)
                    input.insert(input.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
            }
            break;
        case 4:  // duplicate a slice
            if (!input.empty() && input.size() < maxSize) {
                const size_t from = rng() % input.size();
                // Keeps the slice inside the input: with 10 bytes and from = 7, at most 3 are
                // copied.
                const size_t count = std::min<size_t>(1 + rng() % 16, input.size() - from);
                // The slice is a separate copy because a vector must not insert a range of its own
                // elements.
                Input slice(input.begin() + static_cast<long>(from),
                            input.begin() + static_cast<long>(from + count));
                input.insert(input.begin() + static_cast<long>(rng() % (input.size() + 1)), slice.begin(),
                             slice.end());
                // The slice can overshoot maxSize by up to 15 bytes; the excess is cut from the
                // end.
                if (input.size() > maxSize)
                    input.resize(maxSize);
            }
            break;
        default:  // random byte
            if (!input.empty())
                input[rng() % input.size()] = static_cast<uint8_t>(rng());
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Targets over the endpoint bind UDP 6464; side by side they must not
    // find each other's socket.
    nfutest::EnterPrivateNetworkNamespace();
    double seconds = 10;
    unsigned seed = 1;
    size_t maxSize = 4096;
    std::string corpus;
    // Flags are read in pairs with their values. An unknown flag is skipped with its value, and a
    // last flag without one is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (flag == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (flag == "--max-size")
            maxSize = std::strtoul(argv[i + 1], nullptr, 10);
        else if (flag == "--corpus")
            corpus = argv[i + 1];
    }
    // A count of 1 presents only the program name to the toolkit, not the driver's own flags.
    int toolkitArgc = 1;
    nfutest::ToolkitSession session(toolkitArgc, argv);
    LLVMFuzzerInitialize(&argc, &argv);

    std::vector<Input> pool = ReadCorpus(corpus);
    for (const Input& input : pool)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937 rng(seed);
    // Set after the seeds have run, so their time does not count against the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    unsigned long runs = pool.size();
    while (std::chrono::steady_clock::now() < deadline) {
        // The clock is read once per 64 inputs, so a run can pass the deadline by the rest of a
        // batch.
        for (int batch = 0; batch < 64; ++batch) {
            Input input;
            // About three in four inputs are mutated from the pool; the others are random bytes, 0
            // to maxSize long.
            if (!pool.empty() && rng() % 4 != 0) {
                input = pool[rng() % pool.size()];
                Mutate(input, rng, maxSize);
            } else {
                input.resize(rng() % (maxSize + 1));
                for (uint8_t& byte : input)
                    byte = static_cast<uint8_t>(rng());
            }
            LLVMFuzzerTestOneInput(input.data(), input.size());
            ++runs;
            // Keeps about one input in 64, chosen by chance, so later mutations can build on
            // earlier ones. The pool stops growing at 256.
            if (pool.size() < 256 && rng() % 64 == 0)
                pool.push_back(input);
        }
    }
    std::printf("%lu inputs run in %.0f s, seed %u\n", runs, seconds, seed);
    return 0;
}
