// Appending a line to a file that other processes append to as well, so
// that no line is lost or cut: the file is opened for appending, locked, the
// whole line goes out in one write, and it is flushed to the disk before the
// lock is given up. One file per platform (JournalFilePosix.cpp,
// JournalFileWindows.cpp).
#pragma once

#include <string>

// Creates the folders on the way when needed. False with the system's reason.
bool bxAppendWholeLine(const std::string& path, const std::string& line, std::string& error);
// The folder for the program's state: $XDG_STATE_HOME (else ~/.local/state)
// on Unix, %LOCALAPPDATA% on Windows; empty when none can be found.
std::string bxStateFolder();
// The name of this computer and of the user running the program.
std::string bxHostName();
std::string bxUserName();
