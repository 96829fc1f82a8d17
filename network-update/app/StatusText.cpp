/*
 * Chooses one line of text from the endpoint's state, reading it afresh on each call and keeping
 * nothing. An active run that is not one at a time comes first and shows its counts; otherwise the
 * endpoint's state picks the text, with more detail for idle, scanning and writing.
 */
#include "app/StatusText.h"

#include "common/endpoint/UpdateSocket.h"

#include "Object/Pool.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

wxString IdleText(bxPool* pool)
{
    // A missing pool reads like an empty one: there is nothing to select yet, so the hint is to
    // scan.
    if (!pool || pool->IsEmpty())
        return _("Click on Scan to find devices");
    if (pool->GetFirstSelected())
        return _("Click on update");
    return _("Select one or more devices to update");
}

// While a scan sweeps its targets: how far the sweep's round is, and how
// many of the targets' addresses answered; later rounds ask only the silent.
wxString ScanText(const bxDiscovery::SweepProgress& sweep)
{
    if (!sweep.active)
        return _("Scanning for devices");
    const unsigned long toAsk = (unsigned long)sweep.toAsk;
    const unsigned long asked = (unsigned long)sweep.asked;
    const unsigned long answered = (unsigned long)sweep.answered;
    // Capped before the cast, as a bare cast to 32 bits would turn 4,294,967,297 into 1 and choose
    // the singular.
    const unsigned plural = unsigned(std::min<size_t>(sweep.toAsk, 1000000));
    // In the first round toAsk is the total behind "asked"; in later rounds it is the number of
    // silent addresses and moves to the front of the text.
    if (sweep.round <= 1)
        return wxString::Format(wxPLURAL("Scanning for devices: %lu of %lu address asked, %lu answered",
                                         "Scanning for devices: %lu of %lu addresses asked, %lu answered", plural),
                                asked, toAsk, answered);
    return wxString::Format(wxPLURAL("Scanning for devices: asking again the %lu silent address: %lu asked, %lu answered",
                                     "Scanning for devices: asking again the %lu silent addresses: %lu asked, %lu answered",
                                     plural),
                            toAsk, asked, answered);
}

wxString RunText(const bxUpdateRun::Progress& progress)
{
    return wxString::Format(_("Updating: %d done, %d running, %d left (%d%%)"), int(progress.done),
                            int(progress.running), int(progress.left), progress.percent);
}

}  // namespace

wxString bxStatusText(const bxUpdateSocket& endpoint)
{
    const bxUpdateRun& run = endpoint.Updates();
    // Tested before the state, because one step cannot describe several devices at different
    // steps.
    if (run.IsActive() && !run.IsOneAtATime())
        return RunText(run.GetProgress());
    switch (endpoint.GetState()) {
    case ST_IDLE:
        return IdleText(endpoint.GetPool());
    case ST_SCANNING:
        return ScanText(endpoint.Discovery().GetSweepProgress());
    case ST_NEXT_DEVICE:
        return _("Ready");
    case ST_CHECK_PLATFORM:
        return _("Check Platform");
    case ST_CONNECTING:
    case ST_CONNECTED:
        return _("Connecting");
    case ST_ERASING:
        return _("Erasing");
    case ST_WRITING: {
        const uint32_t size = run.GetImage().Size();
        // Multiplied in 64 bits, as an offset above about 42.9 million times 100 no longer fits
        // 32. An offset of 30,000 in 120,000 bytes gives 25; an image of size 0 gives 0 instead of
        // a division by zero.
        const uint64_t percent = size ? uint64_t(run.GetProgress().writeOffset) * 100 / size : 0;
        return wxString::Format("Writing %d%%", int(percent));
    }
    case ST_DISCONNECTING:
        return _("Disconnecting");
    default:
        return wxString();
    }
}
