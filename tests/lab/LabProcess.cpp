/*
 * Starts a program in a chosen network namespace, collects its output and makes sure that it ends.
 * Start() prepares files, terminal, arguments and environment in the parent, then forks;
 * RunChild() applies them and executes the program, and a pipe tells the parent whether that
 * worked. From then on the end of the program is noticed in Reap(), which Running(), WaitForExit()
 * and Stop() share and which records the status once. Output files are read afresh on request,
 * whereas terminal text is gathered while waiting. The destructor stops the program before it
 * removes the files.
 */
#include "lab/LabProcess.h"

#include "lab/NetnsScope.h"
#include "support/TempDir.h"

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
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nfulab {

namespace {

// "DISPLAY=:42" gives "DISPLAY"; an entry without '=' is returned whole.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The caller's environment (or only PATH and the sanitizers' options), with `overrides` in place
// of entries of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& overrides, bool own)
{
    std::vector<std::string> base;
    if (own) {
        base.push_back("PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
        // The sanitizer build's options, which the test command sets, and where the build's
        // catalogues are (the tests set it).
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "NFU_LOCALE_DIR"})
            if (const char* value = std::getenv(name))
                base.push_back(std::string(name) + "=" + value);
    } else {
        // The list ends with a null pointer, and environ itself may be null after clearenv().
        for (char** e = environ; e && *e; ++e)
            base.push_back(*e);
    }
    // Entries that are overridden are dropped before the overrides are appended, because a program
    // given two entries of one name might use either. With DISPLAY=:0 in the base and DISPLAY=:42
    // as override, just the latter remains.
    std::vector<std::string> merged;
    for (const std::string& entry : base) {
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || NameOf(o) == NameOf(entry);
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers lead into `strings`, which must therefore outlive them and stay unchanged. The
// closing null is what exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A file that cannot be opened gives an empty text. Each call reads from the start, so the output
// of a running program can be looked at as well.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the child needs, as plain numbers that are ready before the fork. -1 means that the item is
// not wanted.
struct ChildSetup {
    int netnsFd = -1;
    int outputFd = -1;
    int errorFd = -1;   // standard error; the output file when -1
    int terminal = -1;  // the pseudo-terminal's other side, or -1
    int uid = -1;
    int gid = -1;
};

// The values index STEPS, so both lists must keep the same order, with START_PROGRAM last as the
// upper bound that Start() checks.
enum Step { NO_STEP, ENTER_NAMESPACE, TAKE_TERMINAL, CHANGE_USER, START_PROGRAM };
const char* const STEPS[] = {"", "cannot enter the namespace", "cannot take the terminal", "cannot change the user",
                             "cannot start"};

// In the child, between fork and exec: only system calls. Reports a failure as errno plus a
// step number on the status pipe, which exec closes on success.
[[noreturn]] void RunChild(const ChildSetup& setup, int statusPipe, char** argv, char** envp)
{
    // errno is stored first, before write() can change it. The two ints go out in a single write
    // far below the pipe's atomic size, so the parent gets them whole. _exit() keeps the parent's
    // exit handlers from running in the child.
    auto fail = [statusPipe](int step) {
        int report[2] = {errno, step};
        ssize_t ignored = write(statusPipe, report, sizeof report);
        (void)ignored;
        _exit(127);
    };
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Entering a namespace needs privileges, so it has to come before the change of user.
    if (setup.netnsFd >= 0 && setns(setup.netnsFd, CLONE_NEWNET) != 0)
        fail(ENTER_NAMESPACE);
    if (setup.terminal >= 0) {
        // A session of its own with the terminal as its controlling terminal, as in a shell.
        if (setsid() < 0 || ioctl(setup.terminal, TIOCSCTTY, 0) != 0)
            fail(TAKE_TERMINAL);
        // dup2() clears close-on-exec on the copy: descriptors 0 and 2 survive the exec while the
        // original closes.
        dup2(setup.terminal, 0);
        dup2(setup.terminal, 2);
    } else {
        // A group of its own lets Stop() and Reap() signal the program together with its children
        // without hitting the test. On a terminal, setsid() has already made the group.
        setpgid(0, 0);
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            dup2(devnull, 0);
        // When both streams share the output file they also share its file offset, so their texts
        // follow each other instead of overwriting.
        dup2(setup.errorFd >= 0 ? setup.errorFd : setup.outputFd, 2);
    }
    dup2(setup.outputFd, 1);
    // Groups change before the user, since a process that has given up root may no longer change
    // them. The supplementary groups are dropped too; otherwise the program would keep those of
    // the test.
    if (setup.gid >= 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(gid_t(setup.gid), gid_t(setup.gid), gid_t(setup.gid)) != 0))
        fail(CHANGE_USER);
    if (setup.uid >= 0 && setresuid(uid_t(setup.uid), uid_t(setup.uid), uid_t(setup.uid)) != 0)
        fail(CHANGE_USER);
    // The search for argv[0] uses the PATH of the calling process, not the one in envp. The call
    // returns only on failure.
    execvpe(argv[0], argv, envp);
    fail(START_PROGRAM);
    _exit(127);
}

}  // namespace

std::unique_ptr<LabProcess> LabProcess::Start(const std::string& netns, const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment, std::string* error)
{
    ProcessOptions options;
    options.environment = environment;
    return Start(netns, argv, options, error);
}

std::unique_ptr<LabProcess> LabProcess::Start(const std::string& netns, const std::vector<std::string>& argv,
                                              const ProcessOptions& options, std::string* error)
{
    ChildSetup setup;
    // Closes whatever has been opened so far. The temporary files and the terminal's master side
    // belong to `process`, whose destructor removes them; with no pid set, its Stop() does
    // nothing.
    auto failWith = [&](const std::string& text) {
        for (int fd : {setup.netnsFd, setup.outputFd, setup.errorFd, setup.terminal})
            if (fd >= 0)
                close(fd);
        if (error)
            *error = text;
        return std::unique_ptr<LabProcess>();
    };
    if (argv.empty())
        return failWith("no program given");
    if (!netns.empty()) {
        // Opened before the fork, so that a missing namespace is reported with its own message and
        // no child is made.
        setup.netnsFd = open(NetnsPath(netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (setup.netnsFd < 0)
            return failWith("cannot open namespace " + netns + ": " + std::strerror(errno));
    }
    std::unique_ptr<LabProcess> process(new LabProcess);
    std::string outputTemplate = nfutest::TempTemplate("nfu-lab-output-");
    // mkostemp() writes the final name into the template, which is why the path is stored after
    // the call.
    setup.outputFd = mkostemp(outputTemplate.data(), O_CLOEXEC);
    if (setup.outputFd < 0)
        return failWith(std::string("cannot create the output file: ") + std::strerror(errno));
    process->m_OutputPath = outputTemplate;
    // With a terminal, standard error goes there, so no separate file is made.
    if (options.separateStderr && !options.terminal) {
        std::string errorTemplate = nfutest::TempTemplate("nfu-lab-stderr-");
        setup.errorFd = mkostemp(errorTemplate.data(), O_CLOEXEC);
        if (setup.errorFd < 0)
            return failWith(std::string("cannot create the error file: ") + std::strerror(errno));
        process->m_ErrorPath = errorTemplate;
    }
    if (options.terminal) {
        winsize size = {};
        size.ws_row = 40;
        size.ws_col = 160;
        if (openpty(&process->m_Terminal, &setup.terminal, nullptr, nullptr, &size) != 0)
            return failWith(std::string("openpty: ") + std::strerror(errno));
        // openpty() returns inheritable descriptors. The flags leave the program with the copies
        // on 0 and 2 alone.
        fcntl(process->m_Terminal, F_SETFD, FD_CLOEXEC);
        fcntl(setup.terminal, F_SETFD, FD_CLOEXEC);
    }
    setup.uid = options.uid;
    setup.gid = options.gid;

    // Arguments and environment are built before the fork, because allocating memory in the child
    // could deadlock if another thread held the allocator's lock.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options.environment, options.ownEnvironment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0)
        return failWith(std::string("pipe: ") + std::strerror(errno));
    const pid_t pid = fork();
    if (pid == 0) {
        close(status[0]);
        RunChild(setup, status[1], argp.data(), envp.data());
    }
    // Left out for a terminal: setsid() fails in a process that already leads a group, so the
    // parent must not make it a leader first.
    if (pid > 0 && setup.terminal < 0)
        setpgid(pid, pid);  // also here, so that Stop reaches the group at once
    // Saved at once, as the close() calls below may change errno.
    const int forkError = errno;
    // The parent has to give up its write end before reading, or read() would never see the end of
    // the pipe.
    close(status[1]);
    // The parent's copies of the child's files.
    for (int fd : {setup.netnsFd, setup.outputFd, setup.errorFd, setup.terminal})
        if (fd >= 0)
            close(fd);
    if (pid < 0) {
        close(status[0]);
        if (error)
            *error = std::string("fork: ") + std::strerror(forkError);
        return nullptr;
    }
    process->m_Pid = pid;
    int report[2] = {0, 0};
    ssize_t n;
    // Blocks until the child has executed the program or failed. A successful exec closes the pipe
    // and gives 0 bytes; a failure delivers the errno and the step.
    while ((n = read(status[0], report, sizeof report)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    if (n > 0) {
        // The child is about to exit with 127, so this wait is short. Once it is reaped, the
        // destructor has nothing left to stop.
        process->Reap(true);
        // A report of ENOENT and START_PROGRAM, for example, becomes "cannot start
        // /nonexistent/program: No such file or directory".
        const std::string where = report[1] == ENTER_NAMESPACE ? netns : argv[0];
        if (error)
            *error = std::string(STEPS[report[1] >= 0 && report[1] <= START_PROGRAM ? report[1] : START_PROGRAM]) +
                     " " + where + ": " + std::strerror(report[0]);
        return nullptr;
    }
    return process;
}

LabProcess::~LabProcess()
{
    // Comes first because stopping still reads the terminal, and the program may be writing to its
    // files until then.
    Stop(1000);
    if (m_Terminal >= 0)
        close(m_Terminal);
    if (!m_OutputPath.empty())
        unlink(m_OutputPath.c_str());
    if (!m_ErrorPath.empty())
        unlink(m_ErrorPath.c_str());
}

// Returns true once the program has ended, or if none was started. With `block` it waits for the
// end, otherwise it just looks.
bool LabProcess::Reap(bool block)
{
    if (m_Reaped || m_Pid <= 0)
        return true;
    // Look first without reaping: while the program is a zombie its process group id cannot be
    // reused, so what it left running in its group can be ended safely before it is reaped.
    siginfo_t info = {};
    // With WNOHANG, waitid() also returns 0 when the program still runs. si_pid then stays 0,
    // which is why `info` is zeroed and compared with the pid below.
    int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    while (waitid(P_PID, id_t(m_Pid), &info, options) < 0) {
        // Nothing is left to wait for, for instance because the child was reaped elsewhere. The
        // status then stays -1000.
        if (errno != EINTR)
            return m_Reaped = true;
    }
    if (info.si_pid != m_Pid)
        return false;
    kill(-m_Pid, SIGKILL);
    int status = 0;
    while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Reaped = true;
    // An exit code of 3 is stored as 3, death by SIGTERM (15) as -15.
    m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Fetches the last text that the program wrote to the terminal before it ended.
    ReadTerminal(50);
    return true;
}

void LabProcess::ReadTerminal(int timeoutMs)
{
    if (m_Terminal < 0)
        return;
    pollfd watch = {m_Terminal, POLLIN, 0};
    // The timeout applies to the first wait alone; after that the loop takes what is already there
    // and returns as soon as nothing is ready.
    while (poll(&watch, 1, timeoutMs) > 0) {
        char buffer[4096];
        const ssize_t n = read(m_Terminal, buffer, sizeof buffer);
        if (n <= 0)
            return;  // EIO once nobody holds the terminal's other side
        m_TerminalText.append(buffer, size_t(n));
        timeoutMs = 0;
    }
}

// Noticing the end also reaps the program, so ExitStatus() is valid as soon as this returns false.
bool LabProcess::Running() { return !Reap(false); }

bool LabProcess::WaitForExit(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The terminal is emptied on each round, since a program that fills its buffer would block
        // and never end.
        ReadTerminal(0);
        if (Reap(false))
            return true;
        // Checked after Reap(), so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // A wait for the next output or 10 ms, whichever comes first.
        if (m_Terminal >= 0)
            ReadTerminal(10);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void LabProcess::Signal(int signal) const
{
    // After reaping, the kernel may give the pid to another process, which must not get the
    // signal.
    if (m_Pid > 0 && !m_Reaped)
        kill(m_Pid, signal);
}

int LabProcess::Stop(int graceMs)
{
    // Makes repeated calls harmless: a program that has ended keeps its status, and one that never
    // started reports -1000.
    if (m_Pid <= 0 || m_Reaped)
        return m_Status;
    kill(-m_Pid, SIGTERM);
    if (!WaitForExit(graceMs)) {
        kill(-m_Pid, SIGKILL);
        // SIGKILL cannot be caught, so it is enough to wait without a time limit here.
        Reap(true);
    }
    return m_Status;
}

std::string LabProcess::Output() const { return ReadAll(m_OutputPath); }

std::string LabProcess::Stderr() const
{
    // Holds what has been read so far; Running(), WaitForExit() and Stop() fetch more, this call
    // does not.
    if (m_Terminal >= 0)
        return m_TerminalText;
    return m_ErrorPath.empty() ? std::string() : ReadAll(m_ErrorPath);
}

}  // namespace nfulab
