/*
 * Runs the nfu program against simulated devices and gathers each run into an NfuRun that tests
 * can check. SetUp prepares the lab and a home folder, StartNfu launches the program in the host
 * namespace, and WaitForNfu waits for it and collects exit status and output. Nfu joins these two,
 * and ExpectBadInput adds the checks for a refused command line. The free functions at the end
 * compute an image's checksum and read and split text.
 */
#include "labsupport/NfuLab.h"

#include "common/protocol/UpdateProtocol.h"
#include "devsim/Crc32.h"
#include "lab/LabAvailability.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace nfuclitest {

std::ostream& operator<<(std::ostream& stream, const NfuRun& run)
{
    return stream << (run.ended ? "exit status " + std::to_string(run.status) : std::string("did not end"))
                  << "\n--- standard output:\n"
                  << run.out << "--- standard error:\n"
                  << run.err << "---";
}

void NfuLabTest::SetUp()
{
    LabFixture::SetUp();
    // A skip or fatal failure in the base class only returns from its own SetUp, so it has to be
    // asked for here before the test's folder is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Also for nfu run as another user: its home and the files the test writes.
    mkdir(HomeFolder().c_str(), 0777);
    // The umask may take bits from the mode given to mkdir; chmod sets it in full, writable for
    // every user and with the sticky bit.
    chmod(HomeFolder().c_str(), 01777);
}

std::vector<std::string> NfuLabTest::Environment() const { return {"HOME=" + HomeFolder()}; }

std::unique_ptr<NfuProcess> NfuLabTest::StartNfu(const std::vector<std::string>& args, const NfuRunOptions& options)
{
    std::vector<std::string> argv = {NFU_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    NfuRunOptions withHome = options;
    // HOME is filled in only when the test gives no environment; one that gives its own must
    // include HOME if nfu needs it.
    if (withHome.environment.empty())
        withHome.environment = Environment();
    std::string error;
    std::unique_ptr<NfuProcess> process = NfuProcess::Start(Lab().HostNamespace(), argv, withHome, &error);
    // Not fatal, so a null process can be returned; WaitForNfu turns it into a run with status
    // -1000.
    EXPECT_TRUE(process) << error;
    return process;
}

NfuRun NfuLabTest::Nfu(const std::vector<std::string>& args, int timeoutMs, const NfuRunOptions& options)
{
    return WaitForNfu(StartNfu(args, options), timeoutMs);
}

NfuRun NfuLabTest::WaitForNfu(std::unique_ptr<NfuProcess> process, int timeoutMs)
{
    NfuRun run;
    if (!process)
        return run;
    run.ended = process->Wait(timeoutMs);
    // The second wait collects the killed process. `ended` stays false, and that marks the
    // time-out even though a status of -9 is then recorded.
    if (!run.ended) {
        process->Signal(SIGKILL);
        process->Wait(5000);
    }
    // Read before `process` is destroyed on return, because its destructor deletes the output
    // files.
    run.status = process->ExitStatus();
    run.out = process->Stdout();
    run.err = process->Stderr();
    return run;
}

std::string NfuLabTest::WriteFile(const std::string& name, const Bytes& bytes) const
{
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

size_t NfuLabTest::DatagramsReceived()
{
    size_t count = 0;
    // The comparison adds 1 or 0, so other kinds of log entry do not count.
    for (const devsim::LogEntry& entry : Simulator().Log())
        count += entry.kind == devsim::LogEntry::Kind::Received;
    return count;
}

NfuRun NfuLabTest::ExpectBadInput(const std::vector<std::string>& args, const std::string& said)
{
    std::string line = "nfu";
    for (const std::string& arg : args)
        line += " " + arg;
    SCOPED_TRACE(line);
    const NfuRun run = Nfu(args, 30000);
    EXPECT_EQ(run.status, 2) << run;
    EXPECT_NE(run.err.find(said), std::string::npos) << run;
    EXPECT_EQ(run.out, "") << run;
    return run;
}

uint32_t ChecksumOf(Bytes image)
{
    // Rounds up to whole blocks of 256 bytes: 300 becomes 512, 256 stays, and an empty image stays
    // empty. `image` is a copy, so the caller's bytes keep their length.
    image.resize((image.size() + 255) / 256 * 256, 0);
    return devsim::Crc32(image.data(), image.size());
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace nfuclitest
