/*
 * Hands each trace line to the installed sink or, while none is set, writes it to standard output
 * as UTF-8 and flushes at once; the sink gets no line end.
 */
#include "common/support/Trace.h"

#include <cstdio>

namespace {

std::function<void(const wxString&)>& Sink()
{
    static std::function<void(const wxString&)> sink;
    return sink;
}

}  // namespace

void bxTraceLine(const wxString& line)
{
    if (Sink()) {
        Sink()(line);
        return;
    }
    const wxString withEnd = line + "\n";  // the buffer may point into it
    const wxScopedCharBuffer text = withEnd.utf8_str();
    std::fwrite(text.data(), 1, text.length(), stdout);
    std::fflush(stdout);
}

void bxSetTraceSink(std::function<void(const wxString&)> sink) { Sink() = std::move(sink); }
