// bxNfuSession's flash command: the update run with its progress, the
// journal (its lines on standard output with --journal -), the dry run's
// plan, the summary and the report.
#include "cli/NfuSession.h"

#include "cli/FlashSummary.h"
#include "cli/NfuEndpoint.h"
#include "cli/NfuProgress.h"
#include "cli/NfuSessionSupport.h"
#include "cli/NfuTerminal.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/firmware/FirmwareFile.h"
#include "common/support/JournalFile.h"
#include "common/support/UpdateJournal.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

using namespace bxNfuSessionSupport;

namespace {

// Follows a flash run: which device is in which phase (for Ctrl+C), its
// end, the progress on standard error, and the journal's lines on standard
// output with --journal -.
class FlashListener : public bxEndpointListener {
public:
    // Host and user are looked up once here and reused for every journal line. Both pointers may
    // be null, which switches off the progress or the journal lines; neither object is owned, so
    // both must outlive the listener.
    FlashListener(bxNfuProgress* progress, bxNfuUserInterface& ui, std::ostream* journalLines)
        : m_Progress(progress), m_Ui(ui), m_JournalLines(journalLines), m_Host(bxHostName()), m_User(bxUserName())
    {
    }
    void OnDeviceStarted(const bxUpdateRecord& result) override
    {
        // The label is built now, because StoppedMidUpdate later has only this map to name the
        // device from. ST_NEXT_DEVICE stands until the first OnPhase for the address.
        running[result.address] = {bxUtf8(result.name + " (" + result.addressText + ")"), ST_NEXT_DEVICE};
        if (m_Progress)
            m_Progress->OnDeviceStarted(result);
    }
    void OnPhase(uint32_t address, bxEndpointState state) override
    {
        auto found = running.find(address);
        // A phase for an address that is not in the map is not added: the map must hold only
        // devices that have started and not ended.
        if (found != running.end())
            found->second.state = state;
        if (m_Progress)
            m_Progress->OnPhase(address, state);
    }
    void OnProgress(uint32_t address, uint32_t written, uint32_t size) override
    {
        if (m_Progress)
            m_Progress->OnProgress(address, written, size);
    }
    void OnDeviceEnded(const bxUpdateRecord& result) override
    {
        // From here on an interruption no longer reports this device as stopped in the middle of
        // its update.
        running.erase(result.address);
        // The progress and the summary name the device with its failure:
        // the endpoint's box with the bare message is not shown again.
        if (!result.message.empty())
            m_Ui.SaidElsewhere(result.message);
        if (m_Progress)
            m_Progress->OnDeviceEnded(result);
        if (m_JournalLines) {
            *m_JournalLines << bxUpdateJournal::LineOf(result, m_Host, m_User, bxNfuProgramVersion());
            // Flushed after each device, so that a reader of standard output gets the line when
            // the device ends and lines already written survive an interruption.
            m_JournalLines->flush();
        }
    }
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override
    {
        if (m_Progress)
            m_Progress->OnRunEnded(results);
        // This is the condition UpdateTargets waits for in RunUntil; without it the wait would end
        // only by an interruption.
        ended = true;
    }

    struct Running {
        std::string label;
        bxEndpointState state;
    };
    std::map<uint32_t, Running> running;  // by address: the devices whose update is under way
    bool ended = false;

private:
    bxNfuProgress* m_Progress;
    bxNfuUserInterface& m_Ui;
    std::ostream* m_JournalLines;
    std::string m_Host, m_User;
};

bxNfuProgress::Mode ProgressMode(const bxNfuOptions& options)
{
    // Plain is the fallback: "auto" without a live terminal ends here, as does any value other
    // than "json" and "auto".
    bxNfuProgress::Mode mode = bxNfuProgress::Mode::Plain;
    if (options.progress == "json")
        mode = bxNfuProgress::Mode::Json;
    else if (options.progress == "auto" && bxNfuLiveTerminal())
        mode = bxNfuProgress::Mode::Live;
    return mode;
}

// The run is only lent the journal, which may be null when the lines go to standard output.
// UpdateTargets has to take it back with SetJournal(nullptr) before its journal is destroyed.
void ConfigureRun(bxUpdateRun& run, const bxNfuOptions& options, bxUpdateJournal* journal)
{
    run.SetKeepGoing(options.keepGoing);
    run.SetSummaryShown(false);  // nfu prints its own summary
    run.SetParallelTransfers(options.parallel);
    run.SetExpectedFirmware(FromUtf8(options.expectFirmware));
    // The option is scaled by 1000 for the run, so 90 becomes 90000.
    run.SetSettingsWaitLimit(int32_t(options.rebootTimeout) * 1000);
    run.SetJournal(journal);
}

// Every device in the middle of its update when nfu was stopped, and what
// it is left with.
std::vector<wxString> StoppedMidUpdate(const std::map<uint32_t, FlashListener::Running>& running)
{
    std::vector<wxString> texts;
    for (const auto& entry : running) {
        const wxString who = FromUtf8(entry.second.label);
        const bxEndpointState state = entry.second.state;
        // Depends on the order of bxEndpointState: every state that compares below ST_ERASING is
        // reported as firmware untouched. A state added to that enum has to be placed with this in
        // mind.
        if (state < ST_ERASING)
            texts.push_back(wxString::Format(_("stopped while %s was being updated, before its erase: its firmware "
                                               "is untouched"),
                                             who));
        else if (state == ST_FINISHED || state == ST_WAITING_FOR_SETTINGS)
            texts.push_back(wxString::Format(_("stopped while %s was being updated: its new firmware was written "
                                               "and it was restarting; check its firmware version"),
                                             who));
        else
            texts.push_back(wxString::Format(_("stopped while %s was being updated: it may be left without "
                                               "working firmware"),
                                             who));
    }
    return texts;
}

}  // namespace

int bxNfuSession::Flash()
{
    // The image first: bad input ends nfu before anything is sent.
    bxFirmwareImage image;
    // LoadImage, Prepare and UpdateTargets share one convention: a negative result means go on,
    // anything else is the exit code to return.
    const int loaded = LoadImage(image);
    if (loaded >= 0)
        return loaded;
    bxFlashSummary summary;
    summary.image = m_Options.file;
    summary.imageChecksum = image.Checksum();
    // False for a dry run, so planning neither creates nor touches the report file.
    const bool reportFile = !m_Options.report.empty() && !m_Options.ReportToStdout() && !m_Options.dryRun;
    // A report that cannot be written is found out now, not after the run.
    if (reportFile && !std::ofstream(m_Options.report, std::ios::app)) {
        Error(wxString::Format(_("the report cannot be written to %s"), FromUtf8(m_Options.report)));
        return EXIT_BAD_INPUT;
    }

    const int status = Prepare();
    if (status >= 0)
        return status;
    Selection selection = SelectTargets();
    // A reference, not a copy: the sorting below also orders selection.devices, which PlanFlash
    // goes through.
    std::vector<bxUpdateDevice*>& targets = selection.devices;
    std::sort(targets.begin(), targets.end(), ByAddress);
    summary.notFound = selection.notFound;
    // Comes before the dry run, so a plan is refused for the same conflicts as a real run.
    if (RefuseConflicts(targets))
        return EXIT_FAILED;

    // Has to stay ahead of EnoughTargets and UpdateTargets: the plan is printed even for too few
    // devices, and the update is never started.
    if (m_Options.dryRun)
        return PlanFlash(image, selection);
    if (!EnoughTargets(selection))
        return EXIT_FAILED;  // nothing sent

    // Without targets the run is skipped, but FinishFlash still prints the summary, writes the
    // report and returns EXIT_FAILED.
    if (!targets.empty()) {
        const int updated = UpdateTargets(image, targets, summary);
        if (updated >= 0)
            return updated;
    }
    return FinishFlash(summary, reportFile, targets.empty());
}

// Tells per device what an update would do, from what the device has already reported and from the
// image; it starts nothing.
int bxNfuSession::PlanFlash(const bxFirmwareImage& image, const Selection& selection)
{
    std::vector<DeviceLine> plan;
    for (const bxUpdateDevice* device : selection.devices) {
        DeviceLine line = LineFor(*device);
        line.action = "update";
        // The platform is tested first, so a device of another platform is listed as not-suitable
        // even if it already reports the expected firmware.
        if (device->GetPlatform() != image.Platform()) {
            line.action = "skip";
            line.reason = "not-suitable";
            char platforms[64];
            // The longest text fits: 27 fixed characters and two numbers of at most 8 digits make
            // 43, and the terminating zero 44 of the 64 bytes.
            std::snprintf(platforms, sizeof platforms, "platform 0x%04X, the image's 0x%04X",
                          unsigned(device->GetPlatform()), unsigned(image.Platform()));
            line.details = platforms;
        } else if (!m_Options.expectFirmware.empty() && device->GetFirmware() == FromUtf8(m_Options.expectFirmware)) {
            line.action = "skip";
            line.reason = "current";
            line.details = bxUtf8(wxString::Format(_("reports %s already"), device->GetFirmware()));
        } else {
            line.details = bxUtf8(wxString::Format("%s -> %s", device->GetFirmware(), FromUtf8(m_Options.file)));
            // Only a remark: the action stays "update", just as UpdateTargets warns about such a
            // device but does not leave it out.
            if (!device->IsReachable())
                line.details += bxUtf8(_(" (its address lies outside the local subnets)"));
        }
        plan.push_back(line);
    }
    const nlohmann::ordered_json described = {
        {"file", m_Options.file}, {"size", image.Size()}, {"crc32", Hex8(image.Checksum())}};
    return PrintPlan(plan, selection, described);
}

// Returns -1 once the run has ended or was interrupted, with the records in `summary`, or an exit
// code if it could not be started. The endpoint and the run hold plain pointers to the listener
// and the journal, which are local here, so every way out after SetListener has to clear both
// first.
int bxNfuSession::UpdateTargets(const bxFirmwareImage& image, const std::vector<bxUpdateDevice*>& targets,
                                bxFlashSummary& summary)
{
    std::unique_ptr<bxUpdateJournal> journal;
    // Stays null with --journal -, where FlashListener writes the lines instead.
    if (!m_Options.JournalToStdout())
        journal = std::make_unique<bxUpdateJournal>(JournalPath(), bxNfuProgramVersion());
    OrderPoolByAddress();
    // StartUpdate is handed only the image, so the devices have to be selected before it is
    // called.
    Select(targets);
    for (const bxUpdateDevice* device : targets)
        if (!device->IsReachable())
            Say(wxString::Format(_("%s probably cannot be updated: its address lies outside the local subnets"),
                                 device->DescribeForUser()));
    const bxNfuProgress::Mode mode = ProgressMode(m_Options);
    bxNfuProgress progressLines(stderr, mode, targets.size(), NowMs, bxNfuTerminalWidth);
    // --progress json is asked for by name: it is shown with --quiet too.
    const bool showProgress = !m_Options.quiet || mode == bxNfuProgress::Mode::Json;
    FlashListener progress(showProgress ? &progressLines : nullptr, m_Ui,
                           m_Options.JournalToStdout() ? &m_Out : nullptr);
    // Set before StartUpdate, so that events raised while the run is starting reach the listener
    // too.
    m_Endpoint->SetListener(&progress);
    bxUpdateRun& run = m_Endpoint->Updates();
    ConfigureRun(run, m_Options, journal.get());
    if (!m_Endpoint->StartUpdate(image)) {
        m_Endpoint->SetListener(nullptr);
        run.SetJournal(nullptr);
        Error(wxString::Format(_("%s cannot be loaded"), FromUtf8(m_Options.file)));
        return EXIT_BAD_INPUT;
    }
    const int count = int(targets.size());
    Say(wxString::Format(wxPLURAL("Updating %d device with %s", "Updating %d devices with %s", count), count,
                         bxFirmwareFile::Describe(image)));
    RunUntil([&] { return progress.ended; }, -1);
    // An interruption that comes after the run has ended leaves nothing to abort. The messages are
    // made before Abort because the listener is still attached and its map could change during
    // that call.
    if (Interrupted() && !progress.ended) {
        for (const wxString& text : StoppedMidUpdate(progress.running))
            Error(text);
        run.Abort();
    }
    // Detached before anything else, as `progress` and `journal` are destroyed when this method
    // returns.
    m_Endpoint->SetListener(nullptr);
    run.SetJournal(nullptr);
    m_Endpoint->ShowQueuedPrompts();
    summary.results = run.GetResults();
    // Parallel transfers can end in any order; sorting makes the summary follow the addresses.
    // Being stable, it keeps records with the same address in the order the run gave them.
    std::stable_sort(summary.results.begin(), summary.results.end(),
                     [](const bxUpdateRecord& a, const bxUpdateRecord& b) { return a.address < b.address; });
    if (journal) {
        // Flushed before asking for a failure, so that one met while writing the last lines is
        // included. It is only a warning and does not change the exit code.
        journal->Flush();
        const std::string failure = journal->TakeFailure();
        if (!failure.empty())
            Error(_("warning: ") + FromUtf8(failure));
    }
    return -1;
}

// Chooses the exit code in a fixed order: a report that cannot be written, then an interruption,
// then the results. The summary is printed first, so it appears in all of these cases.
int bxNfuSession::FinishFlash(const bxFlashSummary& summary, bool reportFile, bool noTargets)
{
    const nlohmann::ordered_json report = summary.ToJson();
    if (m_Options.JournalToStdout() || Json() || m_Options.ReportToStdout()) {
        // Standard output holds the journal's lines or the report alone;
        // the counts for the person watching.
        if (!m_Options.JournalToStdout())
            PrintJson(report);
        // Goes through Say rather than to m_Out, which keeps standard output readable by a
        // program.
        Say(FromUtf8(summary.CountsLine()));
    } else {
        summary.PrintTable(m_Out);
    }
    if (reportFile) {
        // Opened without the append flag this time, so the report replaces whatever the file held.
        std::ofstream file(m_Options.report);
        // The replace handler puts a substitute character where a text is not valid UTF-8; the
        // default handler would throw and the report would be lost.
        file << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        if (!file) {
            Error(wxString::Format(_("the report cannot be written to %s"), FromUtf8(m_Options.report)));
            // An interruption keeps its own exit code even when the report fails as well.
            return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
        }
    }
    if (Interrupted())
        return EXIT_INTERRUPTED;
    // Left out when notFound has entries, since the summary already carries those.
    if (noTargets && summary.notFound.empty())
        Error(_("no device matches the targets"));
    // noTargets is tested separately, so that a run without a single device cannot count as done,
    // whatever AllUpdated says about an empty list.
    return summary.AllUpdated() && !noTargets ? EXIT_DONE : EXIT_FAILED;
}
