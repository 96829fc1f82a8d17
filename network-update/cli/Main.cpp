// nfu: the program's work without a window. Reads the command line, starts
// the toolkit without a display and runs the command in its console event
// loop. Results go to standard output, progress and messages to standard
// error; the exit status says how it went (see NfuSession).
#include "cli/NfuOptions.h"
#include "cli/NfuSession.h"
#include "cli/NfuUserInterface.h"
#include "common/support/Trace.h"
#include "common/support/Translations.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

namespace {

// Ctrl+C stops the command at once; a second one ends nfu without more ado.
void OnInterrupt(int)
{
    bxNfuSession::RequestStop();
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv)
{
    bxNfuOptions options;
    const int parsed = bxParseNfuOptions(argc, argv, options, std::cout, std::cerr);
    if (parsed >= 0)
        return parsed;
    try {
        wxInitializer toolkit;
        if (!toolkit.IsOk()) {
            std::fputs("nfu: the toolkit cannot be started\n", stderr);
            return bxNfuSession::EXIT_FAILED;
        }
        // Table titles and messages in the user's language; keys, JSON, the
        // CSV header and result codes are English in every language.
        bxSetUpTranslations(wxStandardPaths::Get().GetExecutablePath());
        // Standard output carries the results only; standard error nfu's
        // own sentences (the toolkit's log lines with --verbose alone).
        bxSetTraceSink([](const wxString&) {});
        delete wxLog::SetActiveTarget(new bxNfuLog(options.verbose));
        wxLog::DisableTimestamp();
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
        int status = 0;
        {
            bxNfuSession session(options, std::cout);
            status = session.Run();
        }
        std::cout.flush();
        return status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nfu: internal error: %s\n", error.what());
    } catch (...) {
        std::fputs("nfu: internal error\n", stderr);
    }
    return bxNfuSession::EXIT_FAILED;
}
