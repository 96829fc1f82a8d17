#include "cli/NfuSession.h"

#include "Network/UsableInterfaces.h"
#include "common/endpoint/DeviceFacts.h"
#include "cli/FlashSummary.h"
#include "cli/NfuFilter.h"
#include "cli/NfuProgress.h"
#include "cli/TextTable.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/endpoint/UpdateSocket.h"
#include "common/firmware/FirmwareFile.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/MacAddressFile.h"
#include "common/support/Settings.h"
#include "common/support/UpdateJournal.h"
#include "common/support/UpdateReport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/time.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_StopRequested = 0;

// How long the last replies of a scan may take after its last round.
constexpr int LATE_REPLIES_MS = 300;
constexpr int IDENTIFY_DURATION = 5000;
// The wait for the devices to take a new IP configuration before the rescan.
constexpr int SETTLE_AFTER_SET_IP_MS = 1000;
// A screenshot comes within 3 s (the endpoint then reports that it did not).
constexpr int SCREENSHOT_WAIT_MS = 3500;

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

uint32_t ParsedAddress(const std::string& text)
{
    uint32_t address = 0;
    bxParseNfuAddress(text, address);
    return address;
}

int64_t NowMs() { return wxGetLocalTimeMillis().GetValue(); }

// Follows a flash run: its end, and the progress on standard error unless
// nfu is quiet.
class FlashListener : public bxEndpointListener {
public:
    explicit FlashListener(bxNfuProgress* progress) : m_Progress(progress) {}
    void OnDeviceStarted(const bxUpdateRecord& result) override
    {
        if (m_Progress)
            m_Progress->OnDeviceStarted(result);
    }
    void OnPhase(uint32_t address, bxEndpointState state) override
    {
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
        if (m_Progress)
            m_Progress->OnDeviceEnded(result);
    }
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override
    {
        if (m_Progress)
            m_Progress->OnRunEnded(results);
        ended = true;
    }
    bool ended = false;

private:
    bxNfuProgress* m_Progress;
};

// Notes how a MAC/serial assignment ended.
class MacSerialListener : public bxEndpointListener {
public:
    void OnMacSerialEnded(bxMacSerialOutcome result) override
    {
        outcome = result;
        ended = true;
    }
    bool ended = false;
    bxMacSerialOutcome outcome = bxMacSerialOutcome::NoAnswer;
};

// Keeps the display picture the device sent.
class ScreenshotListener : public bxEndpointListener {
public:
    void OnScreenshot(const bxScreenshot& screenshot) override
    {
        if (received)
            return;  // a second answer to the one request
        bitmap = screenshot.bitmap;
        received = true;
    }
    bool received = false;
    std::vector<uint8_t> bitmap;
};

// True when the file at `path` holds exactly `bytes`.
bool WriteWhole(const wxString& path, const std::vector<uint8_t>& bytes)
{
    wxLogNull quiet;  // nfu says it in its own words
    wxFile file;
    if (!file.Create(path, true))
        return false;
    return file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
}

}  // namespace

void bxNfuSession::RequestStop() { g_StopRequested = 1; }

bxNfuSession::bxNfuSession(const bxNfuOptions& options, std::ostream& out)
    : m_Options(options), m_Out(out), m_Ui(options.quiet), m_Loop(new wxConsoleEventLoop), m_Pool(INT32_MAX)
{
    wxEventLoopBase::SetActive(m_Loop.get());
}

bxNfuSession::~bxNfuSession()
{
    if (m_Endpoint)
        m_Endpoint->ForgetDevices();
    m_Endpoint.reset();
    m_Pool.Clear(false, true, true);
    wxEventLoopBase::SetActive(nullptr);
}

void bxNfuSession::Error(const wxString& text) const
{
    std::fprintf(stderr, "nfu: %s\n", bxTextTable::Printable(bxUtf8(text), true).c_str());
    std::fflush(stderr);
}

void bxNfuSession::Result(const wxString& text) const
{
    m_Out << bxTextTable::Printable(bxUtf8(text)) << "\n";
}

void bxNfuSession::Say(const wxString& text) const
{
    if (!m_Options.quiet)
        Error(text);
}

bool bxNfuSession::Interrupted() const { return g_StopRequested != 0; }

bool bxNfuSession::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        if (done && done())
            return true;
        if (Interrupted() || (timeoutMs >= 0 && NowMs() >= deadline))
            return false;
        m_Loop->DispatchTimeout(20);
        // The toolkit's console application object: no wxApp (wxTheApp
        // would cast it to one).
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
    }
}

int bxNfuSession::Run()
{
    const std::string& command = m_Options.command;
    std::string filterError;
    if (m_Options.targets.Filtered() && !bxNfuFilter().Parse(m_Options.targets.filter, filterError)) {
        Error(FromUtf8("--filter: " + filterError));
        return EXIT_BAD_INPUT;  // before anything is sent
    }
    if (command == "interfaces")
        return ListInterfaces();
    if (command == "image")
        return DescribeImage();
    if (command == "flash")
        return Flash();
    if (command == "journal")
        return PrintJournal();
    if (command == "set-mac-serial")
        return SetMacSerial();
    const int status = Prepare();
    if (status >= 0)
        return status;
    if (command == "scan")
        return ListDevices();
    if (command == "identify")
        return Identify();
    if (command == "set-ip")
        return SetIp();
    if (command == "screenshot")
        return Screenshot();
    Error(FromUtf8("unknown command " + command));
    return EXIT_BAD_INPUT;
}

// --- Opening, interface, scan ---

int bxNfuSession::Prepare()
{
    m_Endpoint = std::make_unique<bxUpdateSocket>();
    m_Endpoint->SetPool(&m_Pool);
    if (!m_Endpoint->HasSocket()) {
        Error(_("UDP port 6464 cannot be used (another program holds it?): nothing was sent."));
        return EXIT_BAD_INPUT;
    }
    if (!m_Options.interfaceAddress.empty()) {
        bxUsableInterfaces interfaces;
        interfaces.Refresh();
        const uint32_t wanted = ParsedAddress(m_Options.interfaceAddress);
        const bxUsableInterface* chosen = nullptr;
        for (size_t i = 0; i < interfaces.GetCount(); ++i)
            if (interfaces.Get(i).address == wanted && bxUsableInterfaces::CanReachDevices(wanted))
                chosen = &interfaces.Get(i);
        if (!chosen) {
            Error(wxString::Format(_("no usable network interface has the address %s (see nfu interfaces)"),
                                   FromUtf8(m_Options.interfaceAddress)));
            return EXIT_BAD_INPUT;
        }
        m_Endpoint->Rebind(chosen->address, chosen->broadcast);
        m_Endpoint->ShowQueuedPrompts();
        if (!m_Endpoint->HasSocket()) {
            Error(wxString::Format(_("the interface %s cannot be used"), FromUtf8(m_Options.interfaceAddress)));
            return EXIT_BAD_INPUT;
        }
    }
    bxScanTargets targets;
    std::vector<wxString> texts;
    for (const std::string& target : m_Options.scanTargets)
        texts.push_back(FromUtf8(target));
    wxString error;
    if (!targets.Assign(texts, error)) {  // checked with the options already
        Error(error);
        return EXIT_BAD_INPUT;
    }
    m_Endpoint->Discovery().SetScanTargets(targets);
    m_Endpoint->Discovery().SetSweepPace(m_Options.pace);
    if (!Scan())
        return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
    return -1;
}

bool bxNfuSession::Scan()
{
    bxDiscovery& discovery = m_Endpoint->Discovery();
    discovery.StartScan(m_Options.rounds);
    // The broadcast rounds, and a sweep's rounds at its pace with their
    // waits for late answers.
    const double sweepMs =
        double(discovery.GetScanTargets().AddressCount()) * 1000.0 / discovery.GetSweepPace() * bxDiscovery::SWEEP_ROUNDS +
        bxDiscovery::SWEEP_ROUNDS * bxDiscovery::SWEEP_GRACE_MS;
    const int timeoutMs = m_Options.rounds * 100 + 5000 + (discovery.GetScanTargets().Empty() ? 0 : int(sweepMs));
    const bool live = !m_Options.quiet && isatty(STDERR_FILENO);
    int64_t lastShown = NowMs();
    const bool ended = RunUntil(
        [&] {
            const int64_t now = NowMs();
            if (!m_Options.quiet && discovery.GetSweepProgress().active && now - lastShown >= (live ? 200 : 2000)) {
                lastShown = now;
                ShowSweepProgress(live);
            }
            return m_Endpoint->GetState() == ST_IDLE;
        },
        timeoutMs);
    if (live && discovery.GetSweepProgress().round > 0)
        std::fputs("\r\033[K", stderr);
    if (!ended)
        return false;
    RunFor(LATE_REPLIES_MS);
    for (const wxString& target : discovery.GetUnsentTargets())
        Error(wxString::Format(_("the scan target %s could not be reached (no route to it?)"), target));
    return !Interrupted();
}

void bxNfuSession::ShowSweepProgress(bool live) const
{
    const bxDiscovery::SweepProgress progress = m_Endpoint->Discovery().GetSweepProgress();
    const wxString text =
        progress.round <= 1
            ? wxString::Format(_("scan targets: %lu of %lu addresses asked, %lu answered"),
                               (unsigned long)progress.asked, (unsigned long)progress.toAsk,
                               (unsigned long)progress.answered)
            : wxString::Format(_("scan targets: asking the %lu silent addresses again, %lu asked, %lu answered"),
                               (unsigned long)progress.toAsk, (unsigned long)progress.asked,
                               (unsigned long)progress.answered);
    if (live)
        std::fprintf(stderr, "\r\033[Knfu: %s", bxTextTable::Printable(bxUtf8(text), true).c_str());
    else
        std::fprintf(stderr, "nfu: %s\n", bxTextTable::Printable(bxUtf8(text), true).c_str());
    std::fflush(stderr);
}

std::vector<bxUpdateDevice*> bxNfuSession::Devices() const
{
    std::vector<bxUpdateDevice*> devices;
    for (bxObjectWithProperties* object : m_Pool.GetObjects())
        if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
            if (device->GetAddress() != 0)
                devices.push_back(device);
    return devices;
}

bxUpdateDevice* bxNfuSession::DeviceAt(const std::string& address) const
{
    return m_Endpoint ? m_Endpoint->Discovery().FindDevice(ParsedAddress(address)) : nullptr;
}

std::vector<bxUpdateDevice*> bxNfuSession::SelectTargets(std::vector<std::string>& notFound)
{
    const bxNfuTargets& targets = m_Options.targets;
    std::vector<bxUpdateDevice*> candidates;
    if (!targets.addresses.empty()) {
        for (const std::string& address : targets.addresses) {
            bxUpdateDevice* device = DeviceAt(address);
            if (!device)
                notFound.push_back(address);
            else if (std::find(candidates.begin(), candidates.end(), device) == candidates.end())
                candidates.push_back(device);
        }
    } else {
        candidates = Devices();
    }
    if (!targets.Filtered())
        return candidates;

    // Read with the options already; a filter that does not read selects
    // nothing.
    bxNfuFilter filter;
    std::string error;
    if (!filter.Parse(targets.filter, error))
        return {};
    std::vector<bxUpdateDevice*> selected;
    for (bxUpdateDevice* device : candidates)
        if (filter.Passes(bxDeviceFacts(*device)))
            selected.push_back(device);
    return selected;
}

void bxNfuSession::Select(const std::vector<bxUpdateDevice*>& devices)
{
    m_Pool.DeselectAll(false);
    for (bxUpdateDevice* device : devices)
        device->SetSelected(true, false);
}

bool bxNfuSession::RefuseConflicts(const std::vector<bxUpdateDevice*>& devices)
{
    for (const bxUpdateDevice* device : devices)
        if (device->HasAddressConflict()) {
            Error(device->DescribeAddressConflict());
            return true;
        }
    return false;
}

// --- interfaces, image, scan ---

int bxNfuSession::ListInterfaces()
{
    bxUsableInterfaces interfaces;
    interfaces.Refresh();
    bxTextTable table({bxUtf8(_("Interface")), bxUtf8(_("Address")), bxUtf8(_("Mask")), bxUtf8(_("Broadcast"))});
    for (size_t i = 0; i < interfaces.GetCount(); ++i) {
        const bxUsableInterface& usable = interfaces.Get(i);
        if (!bxUsableInterfaces::CanReachDevices(usable.address))
            continue;  // the endpoint would not use it
        table.AddRow({bxUtf8(usable.description), bxUtf8(bxProtocol::FormatAddress(usable.address)),
                      bxUtf8(bxProtocol::FormatAddress(usable.mask)), bxUtf8(usable.broadcastText)});
    }
    table.PrintAligned(m_Out);
    return EXIT_DONE;
}

int bxNfuSession::LoadImage(bxFirmwareImage& image)
{
    const wxString path = FromUtf8(m_Options.file);
    bxFirmwareFile::Error error;
    {
        wxLogNull quiet;  // nfu says it in its own words
        error = bxFirmwareFile::Load(path, image);
    }
    switch (error) {
    case bxFirmwareFile::Error::None:
        return -1;
    case bxFirmwareFile::Error::Unreadable:
        Error(wxString::Format(_("%s cannot be read"), path));
        break;
    case bxFirmwareFile::Error::TooLarge:
        Error(wxString::Format(_("%s is too large: at most %u bytes fit."), path,
                               unsigned(bxFirmwareImage::MAX_SIZE)));
        break;
    case bxFirmwareFile::Error::Wrong:
        Error(wxString::Format(_("%s is no firmware image: neither plain nor scrambled."), path));
        break;
    }
    return EXIT_BAD_INPUT;
}

int bxNfuSession::DescribeImage()
{
    bxFirmwareImage image;
    const int status = LoadImage(image);
    if (status >= 0)
        return status;
    const uint8_t* erase = image.EraseWord();
    char line[256];
    m_Out << "file: " << m_Options.file << "\n";
    m_Out << "form: " << (image.GetKind() == bxFirmwareImage::Kind::Scrambled ? "scrambled" : "plain") << "\n";
    std::snprintf(line, sizeof line, "size: %u bytes (%u blocks of 256)\n", unsigned(image.Size()),
                  unsigned(image.Blocks()));
    m_Out << line;
    std::snprintf(line, sizeof line, "platform: 0x%04X\n", unsigned(image.Platform()));
    m_Out << line;
    std::snprintf(line, sizeof line, "erase word: %02X %02X %02X %02X\n", erase[0], erase[1], erase[2], erase[3]);
    m_Out << line;
    std::snprintf(line, sizeof line, "crc32: %08X\n", unsigned(image.Checksum()));
    m_Out << line;
    return EXIT_DONE;
}

int bxNfuSession::ListDevices()
{
    std::vector<std::string> notFound;
    std::vector<bxUpdateDevice*> devices = SelectTargets(notFound);
    // In address order, whatever order the replies came in.
    std::sort(devices.begin(), devices.end(),
              [](const bxUpdateDevice* a, const bxUpdateDevice* b) { return a->GetAddress() < b->GetAddress(); });
    std::vector<std::unique_ptr<bxDeviceFacts>> facts;
    for (bxUpdateDevice* device : devices)
        facts.push_back(std::make_unique<bxDeviceFacts>(*device));

    if (m_Options.format == "json") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& device : facts)
            list.push_back(device->ToJson());
        m_Out << list.dump(2) << "\n";
        return ScanStatus();
    }
    std::vector<std::string> header;
    for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
        header.push_back(m_Options.format == "csv" ? std::string(bxDeviceFacts::KEYS[key])
                                                   : bxUtf8(bxDeviceFacts::Title(key)));
    bxTextTable table(header);
    for (const auto& device : facts) {
        std::vector<std::string> row;
        for (size_t key = 0; key < bxDeviceFacts::KEY_COUNT; ++key)
            row.push_back(bxUtf8(device->Text(key)));
        table.AddRow(row);
    }
    if (m_Options.format == "csv")
        table.PrintCsv(m_Out);
    else
        table.PrintAligned(m_Out);
    return ScanStatus();
}

// A target that could not be asked was named already; the list holds what
// the others found, but it is not the whole answer.
int bxNfuSession::ScanStatus() const
{
    return m_Endpoint->Discovery().GetUnsentTargets().empty() ? EXIT_DONE : EXIT_FAILED;
}

// --- flash ---

int bxNfuSession::Flash()
{
    // The image first: bad input ends nfu before anything is sent.
    bxFirmwareImage image;
    const int loaded = LoadImage(image);
    if (loaded >= 0)
        return loaded;
    bxFlashSummary summary;
    summary.image = m_Options.file;
    summary.imageChecksum = image.Checksum();
    // A report that cannot be written is found out now, not after the run.
    if (!m_Options.report.empty() && !std::ofstream(m_Options.report, std::ios::app)) {
        Error(wxString::Format(_("the report cannot be written to %s"), FromUtf8(m_Options.report)));
        return EXIT_BAD_INPUT;
    }

    const int status = Prepare();
    if (status >= 0)
        return status;
    const std::vector<bxUpdateDevice*> targets = SelectTargets(summary.notFound);
    for (const std::string& address : summary.notFound)
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(address)));
    if (RefuseConflicts(targets))
        return EXIT_FAILED;

    if (!targets.empty()) {
        bxUpdateJournal journal(JournalPath(), bxNfuProgramVersion());
        Select(targets);
        for (const bxUpdateDevice* device : targets)
            if (!device->IsReachable())
                Say(wxString::Format(_("%s probably cannot be updated: its address lies outside the local subnets"),
                                     device->DescribeForUser()));
        bxNfuProgress progressLines(stderr, isatty(STDERR_FILENO), targets.size(), NowMs);
        FlashListener progress(m_Options.quiet ? nullptr : &progressLines);
        m_Endpoint->SetListener(&progress);
        bxUpdateRun& run = m_Endpoint->Updates();
        run.SetKeepGoing(m_Options.keepGoing);
        run.SetSummaryShown(false);  // the table below says it
        run.SetParallelTransfers(m_Options.parallel);
        run.SetExpectedFirmware(FromUtf8(m_Options.expectFirmware));
        run.SetJournal(&journal);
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
        if (Interrupted()) {
            if (const bxUpdateDevice* current = run.GetCurrentDevice())
                Error(wxString::Format(_("stopped while %s was being updated: it may be left without working "
                                         "firmware"),
                                       current->DescribeForUser()));
            run.Abort();
        }
        m_Endpoint->SetListener(nullptr);
        run.SetJournal(nullptr);
        m_Endpoint->ShowQueuedPrompts();
        summary.results = run.GetResults();
        journal.Flush();
        const std::string failure = journal.TakeFailure();
        if (!failure.empty())
            Error(_("warning: ") + FromUtf8(failure));
    }
    summary.PrintTable(m_Out);
    if (!m_Options.report.empty()) {
        std::ofstream report(m_Options.report);
        report << summary.ToJson().dump(2) << "\n";
        if (!report) {
            Error(wxString::Format(_("the report cannot be written to %s"), FromUtf8(m_Options.report)));
            return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
        }
    }
    if (Interrupted())
        return EXIT_INTERRUPTED;
    if (targets.empty() && summary.notFound.empty())
        Error(_("no device matches the targets"));
    return summary.AllUpdated() && !targets.empty() ? EXIT_DONE : EXIT_FAILED;
}

// --- journal ---

std::string bxNfuSession::JournalPath() const
{
    return m_Options.journal.empty() ? bxUpdateJournal::DefaultPath() : m_Options.journal;
}

namespace {

bool IsOfDevice(const bxUpdateRecord& record, const std::string& device)
{
    const wxString wanted = FromUtf8(device);
    return record.macText.CmpNoCase(wanted) == 0 || record.serialText == wanted || record.addressText == wanted;
}

}  // namespace

int bxNfuSession::PrintJournal()
{
    const std::string path = JournalPath();
    if (path.empty()) {
        Error(_("the update journal has no folder: neither XDG_STATE_HOME nor HOME is set"));
        return EXIT_FAILED;
    }
    std::vector<bxUpdateJournal::Entry> entries;
    std::vector<std::string> notes;
    std::string error;
    if (!bxUpdateJournal::Read(path, entries, notes, error)) {
        Error(FromUtf8(error));
        return EXIT_FAILED;
    }
    for (const std::string& note : notes)
        Say(FromUtf8(note));
    int64_t since = 0;
    const bool fromDate = !m_Options.since.empty() && bxParseUtc(m_Options.since, since);
    std::vector<const bxUpdateJournal::Entry*> shown;
    for (const bxUpdateJournal::Entry& entry : entries) {
        const int64_t when = entry.record.startedMs >= 0 ? entry.record.startedMs : entry.record.endedMs;
        if (fromDate && when < since)
            continue;
        if (!m_Options.device.empty() && !IsOfDevice(entry.record, m_Options.device))
            continue;
        shown.push_back(&entry);
    }

    if (m_Options.format == "json") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const bxUpdateJournal::Entry* entry : shown) {
            nlohmann::ordered_json json = bxUpdateRecordToJson(entry->record);
            json["host"] = entry->host;
            json["user"] = entry->user;
            json["program"] = entry->program;
            list.push_back(json);
        }
        m_Out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return EXIT_DONE;
    }
    const bool csv = m_Options.format == "csv";
    std::vector<std::string> header;
    if (csv) {
        header = bxUpdateRecordCsvHeader();
        header.insert(header.end(), {"host", "user", "program"});
    } else {
        header = {bxUtf8(_("Started (UTC)")), bxUtf8(_("Name")),           bxUtf8(_("IP Address")),
                  bxUtf8(_("Serial Nr")),     bxUtf8(_("Image")),          bxUtf8(_("Firmware before")),
                  bxUtf8(_("Firmware after")), bxUtf8(_("Result")),        bxUtf8(_("Computer"))};
    }
    bxTextTable table(header);
    for (const bxUpdateJournal::Entry* entry : shown) {
        const bxUpdateRecord& r = entry->record;
        if (csv) {
            std::vector<std::string> row = bxUpdateRecordCsvFields(r);
            row.insert(row.end(), {entry->host, entry->user, entry->program});
            table.AddRow(std::move(row));
        } else {
            table.AddRow({bxFormatUtc(r.startedMs), bxUtf8(r.name), bxUtf8(r.addressText), bxUtf8(r.serialText),
                          bxUtf8(r.image.file), bxUtf8(r.firmwareBefore), bxUtf8(r.firmwareAfter),
                          bxDescribeOutcome(r), entry->host});
        }
    }
    if (csv)
        table.PrintCsv(m_Out);
    else
        table.PrintAligned(m_Out);
    return EXIT_DONE;
}

// --- identify, set-ip ---

int bxNfuSession::Identify()
{
    std::vector<std::string> notFound;
    const std::vector<bxUpdateDevice*> targets = SelectTargets(notFound);
    for (const std::string& address : notFound)
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(address)));
    if (targets.empty()) {
        if (notFound.empty())
            Error(_("no device matches the targets"));
        return EXIT_FAILED;
    }
    Select(targets);
    m_Endpoint->Commands().Identify(IDENTIFY_DURATION);
    for (const bxUpdateDevice* device : targets)
        Result(wxString::Format(_("%s identifies itself"), device->DescribeForUser()));
    RunFor(100);  // the datagrams are on their way
    return notFound.empty() ? EXIT_DONE : EXIT_FAILED;
}

int bxNfuSession::SetIp()
{
    std::vector<std::string> notFound;
    const std::vector<bxUpdateDevice*> targets = SelectTargets(notFound);
    for (const std::string& address : notFound)
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(address)));
    if (targets.empty()) {
        if (notFound.empty())
            Error(_("no device matches the targets"));
        return EXIT_FAILED;
    }
    // The addresses go in --ip order; chosen by --all or --filter, in
    // address order, whatever order the replies came in.
    std::vector<bxUpdateDevice*> ordered = targets;
    if (m_Options.targets.addresses.empty())
        std::sort(ordered.begin(), ordered.end(),
                  [](const bxUpdateDevice* a, const bxUpdateDevice* b) { return a->GetAddress() < b->GetAddress(); });
    Select(ordered);
    const wxString sharedIdentity = m_Endpoint->Commands().DescribeSharedIdentity();
    if (!sharedIdentity.empty()) {
        Error(sharedIdentity);
        return EXIT_FAILED;
    }

    // Who each target is, to find it again after the change.
    struct Target {
        wxString label;
        wxString mac;
        uint16_t serial, platform;
        wxString before;
        uint32_t expected;  // its new static address; 0: dynamic
    };
    const uint32_t first = m_Options.dhcp ? 0 : ParsedAddress(m_Options.address);
    const uint32_t mask = m_Options.dhcp ? 0 : ParsedAddress(m_Options.mask);
    const uint32_t gateway = m_Options.dhcp || m_Options.gateway.empty() ? 0 : ParsedAddress(m_Options.gateway);
    const std::vector<const bxUpdateDevice*> plan(ordered.begin(), ordered.end());
    const wxString refusal = m_Endpoint->Commands().CheckIPConfig(plan, first, mask, gateway);
    if (!refusal.empty()) {
        Error(refusal);
        return EXIT_BAD_INPUT;  // nothing sent
    }
    const std::vector<wxString> lostReach = m_Endpoint->Commands().DescribeLostReach(plan, first, mask);
    if (!lostReach.empty() && !m_Options.yes) {
        for (const wxString& lost : lostReach)
            Error(lost);
        Error(_("nothing was sent: give --yes to send anyway"));
        return EXIT_BAD_INPUT;
    }
    std::vector<Target> before;
    uint32_t next = first;
    for (const bxUpdateDevice* device : plan) {
        before.push_back({device->GetName(), device->GetMacText(), device->GetSerial(), device->GetPlatform(),
                          device->GetAddressText(), first ? next++ : 0});
        Result(wxString::Format(_("%s will get %s"), device->DescribeForUser(),
                                first ? bxProtocol::FormatAddress(before.back().expected) : _("its address by DHCP")));
    }
    if (!m_Endpoint->Commands().SetIPConfig(plan, first, mask, gateway)) {
        Error(_("Set IP was not sent: the program is busy. Try again in a moment."));
        return EXIT_FAILED;
    }
    RunFor(SETTLE_AFTER_SET_IP_MS);

    // Where they answer now.
    m_Endpoint->ForgetDevices();
    m_Pool.Clear(true, true, true);
    if (!Scan())
        return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
    bool allFound = notFound.empty();
    for (const Target& target : before) {
        const bxUpdateDevice* now = nullptr;
        for (const bxUpdateDevice* device : Devices())
            if (device->GetMacText() == target.mac && device->GetSerial() == target.serial &&
                device->GetPlatform() == target.platform)
                now = device;
        const wxString who = target.label + " (MAC " + target.mac + ")";
        if (!now) {
            Error(wxString::Format(_("%s no longer answers (it had %s)"), who, target.before));
            allFound = false;
        } else if (target.expected != 0 && now->GetAddress() != target.expected) {
            Error(wxString::Format(_("%s answers from %s, not from its new address %s"), who, now->GetAddressText(),
                                   bxProtocol::FormatAddress(target.expected)));
            allFound = false;
        } else {
            Result(wxString::Format(_("%s: %s -> %s"), who, target.before, now->GetAddressText()));
        }
    }
    return allFound ? EXIT_DONE : EXIT_FAILED;
}

// --- set-mac-serial, screenshot ---

int bxNfuSession::SetMacSerial()
{
    wxString macFile = FromUtf8(m_Options.macFile);
    if (macFile.empty()) {
        macFile = bxSettings::Open()->Read(bxSettings::MAC_FILE, wxString());
        if (macFile.empty()) {
            Error(_("no macaddress.txt file is known: give it with --mac-file"));
            return EXIT_BAD_INPUT;
        }
    }
    if (!wxFileName::IsFileReadable(macFile)) {
        Error(wxString::Format(_("Could not open MAC Address file: %s"), macFile));
        return EXIT_BAD_INPUT;
    }

    const int status = Prepare();
    if (status >= 0)
        return status;
    bxUpdateDevice* device = DeviceAt(m_Options.ip);
    if (!device) {
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(m_Options.ip)));
        return EXIT_FAILED;
    }
    if (RefuseConflicts({device}))
        return EXIT_FAILED;

    const uint32_t serial = uint32_t(m_Options.serial);
    bxMacAddressSearch found;
    if (!bxMacAddressFile(macFile).Search(device->GetPlatform(), serial, found)) {
        Error(wxString::Format(_("Could not open MAC Address file: %s"), macFile));
        return EXIT_BAD_INPUT;
    }
    uint8_t mac[6] = {};
    wxString entry;
    if (!bxMacAddressFile::ProposeMac(found, serial, FromUtf8(m_Options.entry), mac, &entry)) {
        if (!m_Options.entry.empty())
            Error(wxString::Format(_("%s has no generic entry named %s"), macFile, FromUtf8(m_Options.entry)));
        else
            Error(wxString::Format(_("Serial Out of Range!") + " (%s, platform 0x%04X, serial %u)", macFile,
                                   unsigned(device->GetPlatform()), serial));
        return EXIT_BAD_INPUT;
    }

    MacSerialListener listener;
    m_Endpoint->SetListener(&listener);
    const wxString macText =
        wxString::Format("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    const wxString who = device->DescribeForUser();
    if (!m_Endpoint->Commands().SetMacAndSerial(device, mac, uint16_t(serial))) {
        m_Endpoint->SetListener(nullptr);
        Error(_("The MAC address and serial were not sent: the device has no known IP address or a firmware update "
                "is running."));
        return EXIT_FAILED;
    }
    RunUntil([&] { return listener.ended; }, -1);
    m_Endpoint->SetListener(nullptr);
    m_Endpoint->ShowQueuedPrompts();
    if (Interrupted())
        return EXIT_INTERRUPTED;
    if (listener.outcome != bxMacSerialOutcome::Set)
        return EXIT_FAILED;  // the endpoint has said why
    Result(wxString::Format(_("%s: MAC %s and serial %u set (entry %s)"), who, macText, serial, entry));
    return EXIT_DONE;
}

int bxNfuSession::Screenshot()
{
    const bxUpdateDevice* device = DeviceAt(m_Options.ip);
    if (!device) {
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(m_Options.ip)));
        return EXIT_FAILED;
    }
    if (RefuseConflicts({const_cast<bxUpdateDevice*>(device)}))
        return EXIT_FAILED;
    const wxString output = FromUtf8(m_Options.output);
    ScreenshotListener listener;
    m_Endpoint->SetListener(&listener);
    m_Endpoint->Commands().RequestScreenshot(device->GetAddress());
    const bool received = RunUntil([&] { return listener.received; }, SCREENSHOT_WAIT_MS);
    m_Endpoint->SetListener(nullptr);
    if (Interrupted())
        return EXIT_INTERRUPTED;
    if (!received) {
        m_Endpoint->ShowQueuedPrompts();
        if (m_Options.quiet)
            Error(_("The device did not send a screenshot."));
        return EXIT_FAILED;
    }
    if (!WriteWhole(output, listener.bitmap)) {
        Error(wxString::Format(_("the screenshot cannot be written to %s"), output));
        return EXIT_FAILED;
    }
    Result(wxString::Format(_("screenshot of %s saved to %s"), device->DescribeForUser(), output));
    return EXIT_DONE;
}
