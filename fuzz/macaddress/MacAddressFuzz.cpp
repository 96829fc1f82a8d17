// Feeds the macaddress.txt reader with arbitrary files. The first input byte
// picks the device platform, the next two the serial; the rest is the file,
// searched in memory and from a file on disk. A result that breaks the
// assignment rule, or a difference between the two, aborts.
#include "common/support/MacAddressFile.h"
#include "support/TempDir.h"

#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_FilePath;
int g_DevNull = -1;
int g_Stdout = -1;

// Every line that is not a comment is traced; the trace of the searches goes
// nowhere, while the driver's own lines still reach standard output.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        dup2(g_DevNull, STDOUT_FILENO);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(g_Stdout, STDOUT_FILENO);
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckResult(const bxMacAddressSearch& result, uint32_t platform, uint32_t serial)
{
    if (result.matched) {
        Check(result.match.platform == platform && platform != 0);
        Check(result.match.firstSerial <= serial && serial <= result.match.lastSerial);
        uint8_t mac[6] = {1, 2, 3, 0, 0, 0};
        bxMacAddressFile::AssignMac(mac, result.match.base, serial - result.match.firstSerial + 1);
        Check(mac[0] == 1 && mac[1] == 2 && mac[2] == 3 && mac[3] == ((result.match.base >> 16) & 0xFF));
    }
    for (const bxMacAddressEntry& entry : result.generic)
        Check(entry.platform == 0 && entry.firstSerial != 0 && entry.lastSerial != 0);
}

bool SameEntry(const bxMacAddressEntry& a, const bxMacAddressEntry& b)
{
    return a.name == b.name && a.base == b.base && a.firstSerial == b.firstSerial && a.lastSerial == b.lastSerial &&
           a.platform == b.platform;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_DevNull = open("/dev/null", O_WRONLY);
    g_Stdout = dup(STDOUT_FILENO);
    Check(g_DevNull >= 0 && g_Stdout >= 0);
    std::string path = nfutest::TempTemplate("nfu-fuzz-macaddress-");
    const int fd = mkstemp(path.data());
    Check(fd >= 0);
    close(fd);
    g_FilePath = path;
    std::atexit([] { unlink(g_FilePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint32_t platform = data[0];
    const uint32_t serial = static_cast<uint32_t>(data[1]) << 8 | data[2];
    const char* file = reinterpret_cast<const char*>(data + 3);
    const size_t length = size - 3;
    QuietStdout quiet;

    bxMacAddressSearch inMemory;
    bxMacAddressFile::SearchBytes(file, length, platform, serial, inMemory);
    CheckResult(inMemory, platform, serial);

    FILE* out = std::fopen(g_FilePath.c_str(), "wb");
    Check(out && std::fwrite(file, 1, length, out) == length && std::fclose(out) == 0);
    bxMacAddressSearch fromDisk;
    Check(bxMacAddressFile(g_FilePath).Search(platform, serial, fromDisk));
    Check(fromDisk.matched == inMemory.matched && fromDisk.generic.size() == inMemory.generic.size());
    if (inMemory.matched)
        Check(SameEntry(fromDisk.match, inMemory.match));
    return 0;
}
