// Starts the GUI toolkit for a test or fuzz process and routes its assertions.
#pragma once

#include <wx/string.h>

#include <functional>

namespace nfutest {

struct AssertRecord {
    wxString file;
    int line = 0;
    wxString function;
    wxString condition;
    wxString message;
};

using AssertSink = std::function<void(const AssertRecord&)>;

// Runs the toolkit (an application object with an empty OnInit, no main loop)
// for the lifetime of the object. Until a sink is set, a toolkit assertion is
// printed and aborts the process.
class ToolkitSession {
public:
    ToolkitSession(int& argc, char** argv);
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
};

// Where assertions go when no AssertCapture is active.
void SetDefaultAssertSink(AssertSink sink);

// Dispatches toolkit events (timers, sockets, pending events) for the given time.
void RunEventLoopFor(int milliseconds);

// Dispatches toolkit events until the predicate holds or the time is up;
// returns the predicate's last value.
bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMilliseconds);

namespace detail {
void PushAssertSink(AssertSink sink);
void PopAssertSink();
}  // namespace detail

}  // namespace nfutest
