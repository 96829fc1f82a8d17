/*
 * Asks the operating system and the environment what standard error can do, separately for Windows
 * and POSIX systems.
 */
#include "cli/NfuTerminal.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

bool bxNfuLiveTerminal()
{
#ifdef _WIN32
    if (!_isatty(_fileno(stderr)))
        return false;
#else
    if (!isatty(STDERR_FILENO))
        return false;
#endif
    const char* term = std::getenv("TERM");
    if (term && std::strcmp(term, "dumb") == 0)
        return false;
    return !IsSet("NO_COLOR");
}

int bxNfuTerminalWidth()
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The visible window counts, not the scroll buffer. Both edges are inclusive, so columns 0 to
    // 79 give 80.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size = {};
    // A terminal may answer with zero columns, which falls through to "not known".
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 0;
}
