// A program started inside a network namespace of the lab: the real program
// on a display, or the simulator's command line. Its standard output and
// error go to a temporary file that tests can read (trace lines).
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nfulab {

class LabProcess {
public:
    // Starts argv (argv[0] looked up in PATH) in the named namespace (empty: the caller's own),
    // in a process group of its own, with the caller's environment plus the given "NAME=VALUE"
    // entries (which replace entries of the same name). The child is killed when the thread that
    // started it ends, so start programs from the test's own thread. Returns null and sets *error
    // when the namespace cannot be entered or the program cannot be started.
    static std::unique_ptr<LabProcess> Start(const std::string& netns, const std::vector<std::string>& argv,
                                             const std::vector<std::string>& environment = {},
                                             std::string* error = nullptr);
    ~LabProcess();
    LabProcess(const LabProcess&) = delete;
    LabProcess& operator=(const LabProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    bool Running();
    // Waits up to timeoutMs for the program to end on its own; true if it has ended.
    bool WaitForExit(int timeoutMs);
    // SIGTERM to the process group, SIGKILL after graceMs; returns ExitStatus().
    int Stop(int graceMs = 2000);
    // The exit code, or minus the signal number that ended it; -1000 while it runs.
    int ExitStatus() const { return m_Status; }
    // Everything the program wrote to standard output and standard error so far.
    std::string Output() const;
    const std::string& OutputPath() const { return m_OutputPath; }

private:
    LabProcess() = default;
    bool Reap(bool block);

    pid_t m_Pid = -1;
    int m_Status = -1000;
    bool m_Reaped = false;
    std::string m_OutputPath;
};

}  // namespace nfulab
