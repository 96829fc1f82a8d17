#include "lab/LabProcess.h"

#include "lab/NetnsScope.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace nfulab {

namespace {

std::vector<std::string> MergeEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const std::string& o : overrides) replaced = replaced || nameOf(o) == nameOf(entry);
        if (!replaced) merged.push_back(entry);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec: only system calls. Reports a failure as errno plus a
// step number on the status pipe, which exec closes on success.
[[noreturn]] void RunChild(int netnsFd, int outputFd, int statusPipe, char** argv, char** envp)
{
    auto fail = [statusPipe](int step) {
        int report[2] = {errno, step};
        ssize_t ignored = write(statusPipe, report, sizeof report);
        (void)ignored;
        _exit(127);
    };
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (netnsFd >= 0 && setns(netnsFd, CLONE_NEWNET) != 0) fail(1);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    dup2(outputFd, 1);
    dup2(outputFd, 2);
    execvpe(argv[0], argv, envp);
    fail(2);
    _exit(127);
}

}  // namespace

std::unique_ptr<LabProcess> LabProcess::Start(const std::string& netns, const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment, std::string* error)
{
    auto failWith = [error](const std::string& text) {
        if (error) *error = text;
        return std::unique_ptr<LabProcess>();
    };
    if (argv.empty()) return failWith("no program given");

    int netnsFd = -1;
    if (!netns.empty()) {
        netnsFd = open(NetnsPath(netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (netnsFd < 0) return failWith("cannot open namespace " + netns + ": " + std::strerror(errno));
    }
    std::unique_ptr<LabProcess> process(new LabProcess);
    char pathTemplate[] = "/tmp/nfu-lab-output-XXXXXX";
    int outputFd = mkostemp(pathTemplate, O_CLOEXEC);
    if (outputFd < 0) {
        if (netnsFd >= 0) close(netnsFd);
        return failWith(std::string("cannot create the output file: ") + std::strerror(errno));
    }
    process->m_OutputPath = pathTemplate;

    std::vector<std::string> args = argv;
    std::vector<std::string> env = MergeEnvironment(environment);
    std::vector<char*> argp = Pointers(args), envp = Pointers(env);
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        close(outputFd);
        if (netnsFd >= 0) close(netnsFd);
        return failWith(std::string("pipe: ") + std::strerror(errno));
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(status[0]);
        RunChild(netnsFd, outputFd, status[1], argp.data(), envp.data());
    }
    if (pid > 0) setpgid(pid, pid);  // also here, so that Stop reaches the group at once
    close(status[1]);
    close(outputFd);
    if (netnsFd >= 0) close(netnsFd);
    if (pid < 0) {
        close(status[0]);
        return failWith(std::string("fork: ") + std::strerror(errno));
    }
    process->m_Pid = pid;
    int report[2] = {0, 0};
    ssize_t n;
    while ((n = read(status[0], report, sizeof report)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    if (n > 0) {
        process->Reap(true);
        const char* step = report[1] == 1 ? "cannot enter namespace " : "cannot start ";
        return failWith(step + (report[1] == 1 ? netns : argv[0]) + ": " + std::strerror(report[0]));
    }
    return process;
}

LabProcess::~LabProcess()
{
    Stop(1000);
    if (!m_OutputPath.empty()) unlink(m_OutputPath.c_str());
}

bool LabProcess::Reap(bool block)
{
    if (m_Reaped || m_Pid <= 0) return true;
    // Look first without reaping: while the program is a zombie its process group id cannot be
    // reused, so what it left running in its group can be ended safely before it is reaped.
    siginfo_t info = {};
    int options = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    while (waitid(P_PID, id_t(m_Pid), &info, options) < 0) {
        if (errno != EINTR) return m_Reaped = true;
    }
    if (info.si_pid != m_Pid) return false;
    kill(-m_Pid, SIGKILL);
    int status = 0;
    while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Reaped = true;
    m_Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return true;
}

bool LabProcess::Running() { return !Reap(false); }

bool LabProcess::WaitForExit(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int LabProcess::Stop(int graceMs)
{
    if (m_Pid <= 0 || m_Reaped) return m_Status;
    kill(-m_Pid, SIGTERM);
    if (!WaitForExit(graceMs)) {
        kill(-m_Pid, SIGKILL);
        Reap(true);
    }
    return m_Status;
}

std::string LabProcess::Output() const
{
    std::ifstream in(m_OutputPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace nfulab
