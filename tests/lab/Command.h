// Runs a helper program (ip, sysctl) and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace nfulab {

struct CommandResult {
    int exitCode = -1;   // -1 when the program could not be started or was killed
    std::string output;  // standard output and standard error together
    bool Ok() const { return exitCode == 0; }
};

// Runs argv[0] (looked up in PATH) with the given arguments, feeding `input`
// to its standard input, and waits for it.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = std::string());

// Runs "ip <args>"; the arguments are split on spaces.
CommandResult Ip(const std::string& args);

// Feeds the lines to "ip [-n ns] -batch -": many changes for the cost of one process.
CommandResult IpBatch(const std::string& netns, const std::vector<std::string>& lines);

// Ends every process that runs inside the named namespace (the lab's own leftovers).
void KillProcessesIn(const std::string& netns);

}  // namespace nfulab
