/*
 * Forks a program into a network namespace of the lab and follows it to its end. Start opens the
 * namespace, two temporary files for the output and, if wanted, a pseudo-terminal, then learns
 * over a status pipe whether the exec succeeded. Wait polls for the exit and meanwhile empties the
 * terminal, whose text serves as standard error. An m_Status of -1000 means that the process has
 * not been collected yet; Wait, Signal and the destructor all go by it. The output files live as
 * long as the object.
 */
#include "labsupport/NfuProcess.h"

#include "lab/NetnsScope.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nfuclitest {

namespace {

// A file that cannot be opened gives an empty text.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers lead into the strings' own buffers, so `strings` must outlive them unchanged.
// execve needs the null pointer at the end.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec: system calls only. A failure is reported as errno
// and a step number on the status pipe, which exec closes on success.
[[noreturn]] void RunChild(int netnsFd, int stdoutFd, int stderrFd, int terminal, int uid, int gid,
                           int statusPipe, char** argv, char** envp)
{
    // errno is copied before write can change it. _exit rather than exit, so that the child does
    // not run the test program's exit handlers or flush its copied buffers a second time.
    auto fail = [statusPipe](int step) {
        int report[2] = {errno, step};
        ssize_t ignored = write(statusPipe, report, sizeof report);
        (void)ignored;
        _exit(127);
    };
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Entering a namespace takes privileges, so this comes before the change of user.
    if (setns(netnsFd, CLONE_NEWNET) != 0)
        fail(1);
    // setsid comes first because only a session leader can take a controlling terminal. Standard
    // output goes to its file in this case too.
    if (terminal >= 0) {
        // A session of its own with the terminal as its controlling terminal, as in a shell.
        if (setsid() < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0)
            fail(2);
        dup2(terminal, 0);
        dup2(terminal, 2);
    } else {
        // A program that reads its input finds the end at once instead of waiting on the test's
        // own input.
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        dup2(stderrFd, 2);
    }
    dup2(stdoutFd, 1);
    // Groups first, user last: once the user is no longer root, the groups can no longer be
    // changed. A negative id leaves the current one in place.
    if (gid >= 0 && (setgroups(0, nullptr) != 0 || setresgid(gid_t(gid), gid_t(gid), gid_t(gid)) != 0))
        fail(3);
    if (uid >= 0 && setresuid(uid_t(uid), uid_t(uid), uid_t(uid)) != 0)
        fail(3);
    execve(argv[0], argv, envp);
    fail(4);
    _exit(127);
}

// Indexed by the step number from the status pipe; steps start at 1.
const char* const STEPS[] = {"", "cannot enter the namespace", "cannot take the terminal", "cannot change the user",
                             "cannot start the program"};

}  // namespace

std::unique_ptr<NfuProcess> NfuProcess::Start(const std::string& netns, const std::vector<std::string>& argv,
                                              const NfuRunOptions& options, std::string* error)
{
    auto failWith = [error](const std::string& text) {
        if (error)
            *error = text;
        return std::unique_ptr<NfuProcess>();
    };
    std::unique_ptr<NfuProcess> process(new NfuProcess);
    const int netnsFd = open(nfulab::NetnsPath(netns).c_str(), O_RDONLY | O_CLOEXEC);
    if (netnsFd < 0)
        return failWith("cannot open namespace " + netns + ": " + std::strerror(errno));
    char outTemplate[] = "/tmp/nfu-cli-stdout-XXXXXX";
    char errTemplate[] = "/tmp/nfu-cli-stderr-XXXXXX";
    const int stdoutFd = mkostemp(outTemplate, O_CLOEXEC);
    const int stderrFd = mkostemp(errTemplate, O_CLOEXEC);
    // mkostemp has put the real names into the templates. They are stored at once, so that the
    // destructor also removes the files when a later step fails.
    process->m_StdoutPath = outTemplate;
    process->m_StderrPath = errTemplate;
    int terminal = -1;
    if (options.terminal) {
        // A fixed size of 40 rows by 160 columns, so that the output does not depend on the
        // terminal the test runs in.
        winsize size = {};
        size.ws_row = 40;
        size.ws_col = 160;
        if (openpty(&process->m_Terminal, &terminal, nullptr, nullptr, &size) != 0)
            return failWith(std::string("openpty: ") + std::strerror(errno));
        // openpty cannot set this flag itself; without it the program would inherit both ends
        // besides its standard streams.
        fcntl(process->m_Terminal, F_SETFD, FD_CLOEXEC);
        fcntl(terminal, F_SETFD, FD_CLOEXEC);
    }

    std::vector<std::string> args = argv;
    // Built from nothing: beyond PATH, the sanitizer options and what the caller gives, no
    // variable of the test reaches the program.
    std::vector<std::string> env = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"};
    // The sanitizer build's options, which the test command sets.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    env.insert(env.end(), options.environment.begin(), options.environment.end());
    // Prepared before the fork, because allocating memory in the child could hang on a lock that
    // another thread held at that moment.
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    int status[2];
    if (stdoutFd < 0 || stderrFd < 0 || pipe2(status, O_CLOEXEC) != 0)
        return failWith(std::string("cannot prepare the program's files: ") + std::strerror(errno));

    const pid_t pid = fork();
    if (pid == 0) {
        close(status[0]);
        RunChild(netnsFd, stdoutFd, stderrFd, terminal, options.uid, options.gid, status[1], argp.data(),
                 envp.data());
    }
    // While the parent kept its own write end open, the read below would never see the end of the
    // pipe.
    close(status[1]);
    close(netnsFd);
    close(stdoutFd);
    close(stderrFd);
    // The program must be the one to hold this side, or reading the other would not report its
    // end.
    if (terminal >= 0)
        close(terminal);
    if (pid < 0) {
        close(status[0]);
        return failWith(std::string("fork: ") + std::strerror(errno));
    }
    process->m_Pid = pid;
    int report[2] = {0, 0};
    ssize_t n;
    // Blocks until the exec closes the pipe, which gives 0, or the child reports a failed step; a
    // read broken off by a signal is repeated.
    while ((n = read(status[0], report, sizeof report)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    if (n > 0) {
        // The child exits right after its report; this collects it, so no zombie is left.
        process->Wait(5000);
        return failWith(std::string(STEPS[report[1]]) + " (" + argv[0] + "): " + std::strerror(report[0]));
    }
    return process;
}

NfuProcess::~NfuProcess()
{
    // Killed only while not yet collected; after that the number may belong to another process.
    if (m_Pid > 0 && m_Status == -1000) {
        kill(m_Pid, SIGKILL);
        Wait(5000);
    }
    if (m_Terminal >= 0)
        close(m_Terminal);
    unlink(m_StdoutPath.c_str());
    unlink(m_StderrPath.c_str());
}

void NfuProcess::ReadTerminal(int timeoutMs)
{
    if (m_Terminal < 0)
        return;
    pollfd watch = {m_Terminal, POLLIN, 0};
    // Only the first poll waits for `timeoutMs`; after some text has come, the loop takes what is
    // already there and returns.
    while (poll(&watch, 1, timeoutMs) > 0) {
        char buffer[4096];
        const ssize_t n = read(m_Terminal, buffer, sizeof buffer);
        if (n <= 0)
            return;  // EIO once nobody holds the terminal's other side
        m_TerminalText.append(buffer, size_t(n));
        timeoutMs = 0;
    }
}

bool NfuProcess::Wait(int timeoutMs)
{
    // A collected process cannot be waited for twice, so the stored status answers later calls.
    if (m_Status != -1000)
        return true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Emptied in every round: a terminal holds only so much, and a program writing to a full
        // one would block and never end.
        ReadTerminal(0);
        int status = 0;
        const pid_t done = waitpid(m_Pid, &status, WNOHANG);
        if (done == m_Pid) {
            // An exit code is stored as it is, a signal as its negative number, so SIGKILL gives
            // -9.
            m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            // Picks up what the program wrote just before its end.
            ReadTerminal(50);
            return true;
        }
        if (done < 0 && errno != EINTR)
            return false;
        // Tested after waitpid, so even a time-out of 0 notices a process that has already ended.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Waiting for terminal text doubles as the pause between two rounds; without a terminal
        // the loop sleeps for the same 10 ms.
        if (m_Terminal >= 0)
            ReadTerminal(10);
        else
            usleep(10000);
    }
}

void NfuProcess::Signal(int signal) const
{
    if (m_Pid > 0 && m_Status == -1000)
        kill(m_Pid, signal);
}

std::string NfuProcess::Stdout() const { return ReadAll(m_StdoutPath); }

// With a terminal this is what has been read so far, and it grows only while Wait runs.
std::string NfuProcess::Stderr() const { return m_Terminal >= 0 ? m_TerminalText : ReadAll(m_StderrPath); }

}  // namespace nfuclitest
