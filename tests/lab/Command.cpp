/*
 * Runs a program with its input and output on pipes and returns exit code and text. RunCommand
 * forks, Exchange moves the data until the output ends, and the child is then waited for. The ip
 * helpers build their argument lists and go through RunCommand.
 */
#include "lab/Command.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace nfulab {

namespace {

void CloseBoth(int fds[2])
{
    close(fds[0]);
    close(fds[1]);
}

// Writes the input and reads the output concurrently, so that neither pipe can fill up and stall the child.
std::string Exchange(int toChild, int fromChild, const std::string& input)
{
    std::string output;
    size_t written = 0;
    // With nothing to send, closing at once gives the child end of file instead of a wait for
    // input.
    if (input.empty()) {
        close(toChild);
        toChild = -1;
    }
    char buffer[4096];
    while (fromChild >= 0) {
        pollfd fds[2] = {{fromChild, POLLIN, 0}, {toChild, POLLOUT, 0}};
        if (poll(fds, toChild >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // An error or hang-up also leads to a write, whose failure closes the pipe. A partial
        // write continues at `written` in the next round.
        if (toChild >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(toChild, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            if (n < 0 || written == input.size()) {
                close(toChild);
                toChild = -1;
            }
        }
        // A hang-up can come with data still in the pipe, so only a read of 0 or a real error ends
        // the loop.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(fromChild, buffer, sizeof buffer);
            if (n > 0) {
                output.append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fromChild);
                fromChild = -1;
            }
        }
    }
    if (toChild >= 0) close(toChild);
    return output;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input)
{
    CommandResult result;
    if (argv.empty()) return result;
    std::vector<char*> args;
    // The pointers refer to the caller's strings. The list is built before the fork because
    // allocating memory is not allowed after it.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int in[2], out[2];
    // Close-on-exec keeps the child from holding the write end of its own input, which would hide
    // the end of file. The copies made by dup2 stay open.
    if (pipe2(in, O_CLOEXEC) != 0) return result;
    if (pipe2(out, O_CLOEXEC) != 0) {
        CloseBoth(in);
        return result;
    }
    pid_t pid = fork();
    if (pid < 0) {
        CloseBoth(in);
        CloseBoth(out);
        return result;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec: the test process has threads.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    // While the parent held this end, reading the output would never reach its end.
    close(out[1]);
    // A child that exits before reading its input must not kill us with SIGPIPE.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    result.output = Exchange(in[1], out[0], input);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CommandResult Ip(const std::string& args)
{
    std::vector<std::string> argv{"ip"};
    std::istringstream words(args);
    for (std::string word; words >> word;) argv.push_back(word);
    return RunCommand(argv);
}

CommandResult IpBatch(const std::string& netns, const std::vector<std::string>& lines)
{
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    std::vector<std::string> argv{"ip"};
    if (!netns.empty()) argv.insert(argv.end(), {"-n", netns});
    argv.insert(argv.end(), {"-batch", "-"});
    return RunCommand(argv, input);
}

void KillProcessesIn(const std::string& netns)
{
    CommandResult pids = Ip("netns pids " + netns);
    std::istringstream list(pids.output);
    for (long pid; list >> pid;) {
        // The output may also hold error text; reading stops at the first word that is no number.
        // Process 1 and the caller itself are spared.
        if (pid > 1 && pid != getpid()) kill(pid_t(pid), SIGKILL);
    }
}

}  // namespace nfulab
