/*
 * Starts wxWidgets without a main loop and passes its assertions through a single handler. The
 * handler builds a record and gives it to the newest sink on a stack, else to the default sink,
 * else it prints the assertion and aborts. Events are dispatched only while a caller waits in
 * RunEventLoopUntil, which works in short slices until a predicate holds or the time is up.
 */
#include "support/ToolkitSession.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nfutest {
namespace {

class SessionApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

AssertSink& DefaultSink()
{
    static AssertSink sink;
    return sink;
}

std::vector<AssertSink>& SinkStack()
{
    static std::vector<AssertSink> stack;
    return stack;
}

void OnToolkitAssert(const wxString& file, int line, const wxString& function,
                     const wxString& condition, const wxString& message)
{
    // wxCHECK passes its condition through the stringizing operator twice,
    // so it arrives in quotes; wxASSERT's arrives bare. Keep the bare form.
    wxString bare = condition;
    // Quoted, "1 + 1 == 3" has 12 characters, and Mid(1, 10) leaves the 10 inside. The length test
    // keeps a lone quote from counting as both ends.
    if (bare.length() >= 2 && bare.StartsWith("\"") && bare.EndsWith("\""))
        bare = bare.Mid(1, bare.length() - 2);
    const AssertRecord record{file, line, function, bare, message};
    if (!SinkStack().empty()) {
        SinkStack().back()(record);
        return;
    }
    if (DefaultSink()) {
        DefaultSink()(record);
        return;
    }
    std::fprintf(stderr, "toolkit assertion \"%s\" failed in %s (%s:%d): %s\n",
                 static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(function.utf8_str()),
                 static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
}

}  // namespace

ToolkitSession::ToolkitSession(int& argc, char** argv)
{
    // The application object must be set before wxEntryStart, which uses it; wxEntryCleanup later
    // deletes it.
    wxApp::SetInstance(new SessionApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start the toolkit (is DISPLAY set? run under xvfb-run)\n");
        std::exit(2);
    }
    wxSetAssertHandler(OnToolkitAssert);
}

ToolkitSession::~ToolkitSession()
{
    if (wxTheApp)
        wxTheApp->OnExit();
    wxEntryCleanup();
}

void SetDefaultAssertSink(AssertSink sink) { DefaultSink() = std::move(sink); }

bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMilliseconds)
{
    wxEventLoopBase* running = wxEventLoopBase::GetActive();
    wxGUIEventLoop ownLoop;
    wxEventLoopBase* loop = running;
    // A loop that is already active is reused; otherwise the local one is made active and
    // deactivated again before it goes out of scope.
    if (!loop) {
        loop = &ownLoop;
        wxEventLoopBase::SetActive(loop);
    }
    const wxLongLong deadline = wxGetLocalTimeMillis() + timeoutMilliseconds;
    // Testing before the first dispatch lets a predicate that already holds succeed even with a
    // zero timeout. An empty function counts as false, so RunEventLoopFor waits the full time.
    bool result = done && done();
    while (!result && wxGetLocalTimeMillis() < deadline) {
        // Waiting at most 10 ms for an event lets the predicate and deadline be checked again even
        // when nothing arrives.
        loop->DispatchTimeout(10);
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        result = done && done();
    }
    if (!running)
        wxEventLoopBase::SetActive(nullptr);
    return result;
}

void RunEventLoopFor(int milliseconds) { RunEventLoopUntil(nullptr, milliseconds); }

namespace detail {
void PushAssertSink(AssertSink sink) { SinkStack().push_back(std::move(sink)); }
// Needs a matching earlier push, as pop_back on an empty vector is undefined.
void PopAssertSink() { SinkStack().pop_back(); }
}  // namespace detail

}  // namespace nfutest
