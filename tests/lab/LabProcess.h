// A program started inside a network namespace of the lab: the real program
// on a display, nfu as a person or a script runs it, or the simulator's
// command line. What it writes goes to temporary files that tests read
// (trace lines, results, messages). The one process runner of the tests.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nfulab {

struct ProcessOptions {
    // "NAME=VALUE" entries for its environment; they replace entries of the same name.
    std::vector<std::string> environment;
    // The environment is PATH, the sanitizers' options, NFU_LOCALE_DIR and `environment` alone,
    // nothing else of the caller's (no display, desktop or session bus unless given).
    bool ownEnvironment = false;
    // Standard error to a file of its own (Stderr()); otherwise merged with standard output.
    bool separateStderr = false;
    // Standard input and standard error on a pseudo-terminal that is its controlling terminal
    // (standard output stays a file); Stderr() is what the terminal received.
    bool terminal = false;
    // Run as this user and group (-1: as the test).
    int uid = -1;
    int gid = -1;
};

class LabProcess {
public:
    // Starts argv (argv[0] looked up in PATH) in the named namespace (empty: the caller's own),
    // in a process group of its own. The child is killed when the thread that started it ends,
    // so start programs from the test's own thread. Returns null and sets *error when the
    // namespace cannot be entered or the program cannot be started.
    static std::unique_ptr<LabProcess> Start(const std::string& netns, const std::vector<std::string>& argv,
                                             const ProcessOptions& options, std::string* error = nullptr);
    // With the caller's environment plus the given entries.
    static std::unique_ptr<LabProcess> Start(const std::string& netns, const std::vector<std::string>& argv,
                                             const std::vector<std::string>& environment = {},
                                             std::string* error = nullptr);
    ~LabProcess();
    LabProcess(const LabProcess&) = delete;
    LabProcess& operator=(const LabProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    bool Running();
    // Waits up to timeoutMs for the program to end on its own (reading its terminal meanwhile);
    // true once it has ended.
    bool WaitForExit(int timeoutMs);
    bool Wait(int timeoutMs) { return WaitForExit(timeoutMs); }
    // Sends `signal` to the program alone while it runs.
    void Signal(int signal) const;
    // SIGTERM to the process group, SIGKILL after graceMs; returns ExitStatus().
    int Stop(int graceMs = 2000);
    // The exit code, or minus the signal number that ended it; -1000 while it runs.
    int ExitStatus() const { return m_Status; }
    // Standard output (with standard error unless it goes apart).
    std::string Output() const;
    std::string Stdout() const { return Output(); }
    // Standard error when it goes apart: its file, or everything the terminal received.
    std::string Stderr() const;
    const std::string& OutputPath() const { return m_OutputPath; }

private:
    LabProcess() = default;
    bool Reap(bool block);
    void ReadTerminal(int timeoutMs);

    pid_t m_Pid = -1;
    int m_Status = -1000;
    bool m_Reaped = false;
    int m_Terminal = -1;  // the pseudo-terminal's master side
    std::string m_TerminalText;
    std::string m_OutputPath;
    std::string m_ErrorPath;
};

}  // namespace nfulab
