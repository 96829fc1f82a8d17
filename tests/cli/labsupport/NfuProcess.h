// The real nfu program run inside a namespace of the lab, as a person or a
// script runs it: its standard output and standard error kept apart (the
// lab's LabProcess merges them), its exit status, an environment of its own
// without display or desktop, optionally standard error on a
// pseudo-terminal and another user.
#pragma once

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nfuclitest {

struct NfuRunOptions {
    // The whole environment besides PATH and the sanitizers' options: "NAME=VALUE".
    std::vector<std::string> environment;
    // Standard input and standard error on a pseudo-terminal (standard output stays a file).
    bool terminal = false;
    // Run as this user and group (-1: as the test).
    int uid = -1;
    int gid = -1;
};

class NfuProcess {
public:
    // Starts argv (argv[0] a path) in the named namespace. Null, with the reason in *error, when it
    // cannot be started.
    static std::unique_ptr<NfuProcess> Start(const std::string& netns, const std::vector<std::string>& argv,
                                             const NfuRunOptions& options, std::string* error);
    ~NfuProcess();
    NfuProcess(const NfuProcess&) = delete;
    NfuProcess& operator=(const NfuProcess&) = delete;

    pid_t Pid() const { return m_Pid; }
    // Waits up to timeoutMs for the program to end, reading the terminal meanwhile; true once it has.
    bool Wait(int timeoutMs);
    void Signal(int signal) const;
    // The exit code, or minus the signal that ended it; -1000 while it runs.
    int ExitStatus() const { return m_Status; }
    std::string Stdout() const;
    // What it wrote to standard error: the file, or everything the terminal received.
    std::string Stderr() const;

private:
    NfuProcess() = default;
    void ReadTerminal(int timeoutMs);

    pid_t m_Pid = -1;
    int m_Status = -1000;
    int m_Terminal = -1;  // the pseudo-terminal's master side
    std::string m_TerminalText;
    std::string m_StdoutPath;
    std::string m_StderrPath;
};

}  // namespace nfuclitest
