#include "cli/NfuSession.h"

#include "Network/UsableInterfaces.h"
#include "cli/FlashSummary.h"
#include "cli/NfuEndpoint.h"
#include "cli/NfuFilter.h"
#include "cli/NfuProgress.h"
#include "cli/NfuTerminal.h"
#include "cli/TextTable.h"
#include "common/endpoint/DeviceFacts.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/firmware/FirmwareFile.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/JournalFile.h"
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

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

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

bool ByAddress(const bxUpdateDevice* a, const bxUpdateDevice* b) { return a->GetAddress() < b->GetAddress(); }

std::string Hex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

// Follows a flash run: which device is in which phase (for Ctrl+C), its
// end, the progress on standard error, and the journal's lines on standard
// output with --journal -.
class FlashListener : public bxEndpointListener {
public:
    FlashListener(bxNfuProgress* progress, bxNfuUserInterface& ui, std::ostream* journalLines)
        : m_Progress(progress), m_Ui(ui), m_JournalLines(journalLines), m_Host(bxHostName()), m_User(bxUserName())
    {
    }
    void OnDeviceStarted(const bxUpdateRecord& result) override
    {
        running[result.address] = {bxUtf8(result.name + " (" + result.addressText + ")"), ST_NEXT_DEVICE};
        if (m_Progress)
            m_Progress->OnDeviceStarted(result);
    }
    void OnPhase(uint32_t address, bxEndpointState state) override
    {
        auto found = running.find(address);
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
        running.erase(result.address);
        // The progress and the summary name the device with its failure:
        // the endpoint's box with the bare message is not shown again.
        if (!result.message.empty())
            m_Ui.SaidElsewhere(result.message);
        if (m_Progress)
            m_Progress->OnDeviceEnded(result);
        if (m_JournalLines) {
            *m_JournalLines << bxUpdateJournal::LineOf(result, m_Host, m_User, bxNfuProgramVersion());
            m_JournalLines->flush();
        }
    }
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override
    {
        if (m_Progress)
            m_Progress->OnRunEnded(results);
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

void bxNfuSession::PrintJson(const nlohmann::ordered_json& json) const
{
    m_Out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    m_Out.flush();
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
    m_Endpoint = std::make_unique<bxNfuEndpoint>();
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
    if (!ScanWasSent())
        return EXIT_FAILED;
    return -1;
}

bool bxNfuSession::ScanWasSent()
{
    const bxNfuEndpoint::Sends sends = m_Endpoint->GetSends();
    const std::set<std::string> unrouted = m_Endpoint->UnroutedHosts();
    if (m_Options.verbose)
        for (const std::string& host : unrouted)
            Error(wxString::Format("debug: no route to %s: the scan was not sent there", FromUtf8(host)));
    if (sends.sent > 0 || sends.failed == 0)
        return true;
    if (!unrouted.empty())
        Error(_("no route to any network: the scan could not be sent (is a network interface up, with an IPv4 "
                "address and a route?)"));
    else
        Error(_("the scan could not be sent: the network refused every datagram"));
    return false;
}

bool bxNfuSession::Scan()
{
    bxDiscovery& discovery = m_Endpoint->Discovery();
    m_Endpoint->ResetSends();
    discovery.StartScan(m_Options.rounds);
    // The broadcast rounds, and a sweep's rounds at its pace with their
    // waits for late answers.
    const double sweepMs =
        double(discovery.GetScanTargets().AddressCount()) * 1000.0 / discovery.GetSweepPace() * bxDiscovery::SWEEP_ROUNDS +
        bxDiscovery::SWEEP_ROUNDS * bxDiscovery::SWEEP_GRACE_MS;
    const int timeoutMs = m_Options.rounds * 100 + 5000 + (discovery.GetScanTargets().Empty() ? 0 : int(sweepMs));
    const bool live = !m_Options.quiet && bxNfuLiveTerminal();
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
    const std::string line = "nfu: " + bxTextTable::Printable(bxUtf8(text), true);
    if (live) {
        // Cut short of the terminal's edge: a wrapped line would not be overwritten.
        const int width = bxNfuTerminalWidth();
        std::fprintf(stderr, "\r\033[K%s", (width > 1 ? bxTextTable::Cut(line, size_t(width - 1)) : line).c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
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

bxNfuSession::Selection bxNfuSession::SelectTargets()
{
    const bxNfuTargets& targets = m_Options.targets;
    Selection selection;
    std::vector<bxUpdateDevice*> candidates;
    auto take = [&candidates](bxUpdateDevice* device) {
        if (std::find(candidates.begin(), candidates.end(), device) == candidates.end())
            candidates.push_back(device);
    };
    if (targets.Exact()) {
        std::vector<bxUpdateDevice*> all = Devices();
        std::sort(all.begin(), all.end(), ByAddress);
        for (const std::string& address : targets.addresses) {
            if (bxUpdateDevice* device = DeviceAt(address))
                take(device);
            else
                selection.notFound.push_back({bxNfuTarget::Kind::Address, address});
        }
        for (const std::string& text : targets.macs) {
            std::string mac;
            bxParseNfuMac(text, mac);  // checked with the options
            bool found = false;
            for (bxUpdateDevice* device : all)
                if (device->GetMacText().CmpNoCase(FromUtf8(mac)) == 0) {
                    take(device);
                    found = true;
                }
            if (!found)
                selection.notFound.push_back({bxNfuTarget::Kind::Mac, text});
        }
        for (const std::string& text : targets.serials) {
            uint16_t serial = 0;
            bxParseNfuSerial(text, serial);  // checked with the options
            bool found = false;
            for (bxUpdateDevice* device : all)
                if (device->GetSerial() == serial) {  // of several platforms: each of them
                    take(device);
                    found = true;
                }
            if (!found)
                selection.notFound.push_back({bxNfuTarget::Kind::Serial, text});
        }
    } else {
        candidates = Devices();
        std::sort(candidates.begin(), candidates.end(), ByAddress);
    }
    for (const bxNfuTarget& missing : selection.notFound) {
        switch (missing.kind) {
        case bxNfuTarget::Kind::Address:
            Error(wxString::Format(_("no device answers from %s"), FromUtf8(missing.text)));
            break;
        case bxNfuTarget::Kind::Mac:
            Error(wxString::Format(_("no device has the MAC address %s"), FromUtf8(missing.text)));
            break;
        case bxNfuTarget::Kind::Serial:
            Error(wxString::Format(_("no device has the serial number %s"), FromUtf8(missing.text)));
            break;
        }
    }
    if (!targets.Filtered()) {
        selection.devices = candidates;
        return selection;
    }
    // Read with the options already; a filter that does not read selects
    // nothing.
    bxNfuFilter filter;
    std::string error;
    if (!filter.Parse(targets.filter, error))
        return selection;
    for (bxUpdateDevice* device : candidates)
        if (filter.Passes(bxDeviceFacts(*device)))
            selection.devices.push_back(device);
    return selection;
}

bool bxNfuSession::EnoughTargets(const Selection& selection) const
{
    const int expected = m_Options.targets.expect;
    if (expected < 0 || selection.devices.size() >= size_t(expected))
        return true;
    const unsigned long count = (unsigned long)selection.devices.size();
    Error(wxString::Format(wxPLURAL("%lu device targeted, fewer than the %d expected (--expect %d)",
                                    "%lu devices targeted, fewer than the %d expected (--expect %d)", count),
                           count, expected, expected));
    return false;
}

void bxNfuSession::Select(const std::vector<bxUpdateDevice*>& devices)
{
    m_Pool.DeselectAll(false);
    for (bxUpdateDevice* device : devices)
        device->SetSelected(true, false);
}

void bxNfuSession::OrderPoolByAddress()
{
    std::vector<bxUpdateDevice*> devices = Devices();
    std::stable_sort(devices.begin(), devices.end(), ByAddress);
    for (bxUpdateDevice* device : devices) {
        m_Pool.Remove(device, false);
        m_Pool.Add(device, false);
    }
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

// --- Plans and results ---

bxNfuSession::DeviceLine bxNfuSession::LineFor(const bxUpdateDevice& device) const
{
    DeviceLine line;
    line.facts = bxDeviceFacts(device).ToJson();
    line.label = bxUtf8(device.DescribeForUser());
    return line;
}

bxNfuSession::DeviceLine bxNfuSession::LineFor(const bxNfuTarget& missing)
{
    DeviceLine line;
    line.facts = nlohmann::ordered_json::object();
    for (const char* key : bxDeviceFacts::KEYS)
        line.facts[key] = nullptr;
    if (missing.kind == bxNfuTarget::Kind::Address) {
        line.facts["ip"] = missing.text;
    } else if (missing.kind == bxNfuTarget::Kind::Mac) {
        std::string mac;
        line.facts["mac"] = bxParseNfuMac(missing.text, mac) ? mac : missing.text;
    } else {
        uint16_t serial = 0;
        line.facts["serial"] = bxParseNfuSerial(missing.text, serial) ? nlohmann::ordered_json(serial)
                                                                       : nlohmann::ordered_json(missing.text);
    }
    line.label = missing.text;
    line.result = "not-found";
    line.message = bxUtf8(bxNotFoundMessage(missing));
    return line;
}

int bxNfuSession::PrintPlan(const std::vector<DeviceLine>& plan, const Selection& selection,
                            const nlohmann::ordered_json& image)
{
    const bool enough = EnoughTargets(selection);
    if (Json()) {
        nlohmann::ordered_json json = {{"dry_run", true}};
        if (!image.is_null())
            json["image"] = image;
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        for (const DeviceLine& line : plan) {
            nlohmann::ordered_json device = line.facts;
            device["action"] = line.action;
            device["reason"] = TextOrNull(line.reason);
            if (!line.settings.is_null())
                device["new"] = line.settings;
            devices.push_back(device);
        }
        json["devices"] = devices;
        nlohmann::ordered_json missing = nlohmann::ordered_json::array();
        for (const bxNfuTarget& target : selection.notFound)
            missing.push_back(target.text);
        json["not_found"] = missing;
        PrintJson(json);
    } else {
        bxTextTable table({bxUtf8(_("Name")), bxUtf8(_("IP Address")), bxUtf8(_("MAC Address")),
                           bxUtf8(_("Serial Nr")), bxUtf8(_("Firmware")), bxUtf8(_("Action")), bxUtf8(_("Details"))});
        for (const DeviceLine& line : plan) {
            auto text = [&line](const char* key) {
                const nlohmann::ordered_json& value = line.facts[key];
                return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string("-")
                                                                                        : value.dump();
            };
            std::string details = line.details;
            if (!line.reason.empty())
                details = line.reason + (details.empty() ? "" : ": " + details);
            table.AddRow({text("name"), text("ip"), text("mac"), text("serial"), text("firmware"), line.action,
                          details});
        }
        table.PrintAligned(m_Out);
    }
    m_Out.flush();  // the plan before the word on it
    Say(_("dry run: nothing was sent besides the scan"));
    return selection.notFound.empty() && enough ? EXIT_DONE : EXIT_FAILED;
}

int bxNfuSession::FinishResults(const std::vector<DeviceLine>& lines)
{
    bool allDone = true;
    for (const DeviceLine& line : lines)
        allDone = allDone && line.result == "done";
    if (!Json())
        return allDone ? EXIT_DONE : EXIT_FAILED;
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    nlohmann::ordered_json summary = {{"done", 0}, {"failed", 0}, {"not-found", 0}};
    for (const DeviceLine& line : lines) {
        nlohmann::ordered_json device = line.facts;
        device["result"] = line.result;
        device["message"] = TextOrNull(line.message);
        if (!line.settings.is_null())
            device["new"] = line.settings;
        devices.push_back(device);
        summary[line.result] = summary[line.result].get<int>() + 1;
    }
    PrintJson({{"devices", devices}, {"summary", summary}});
    return allDone ? EXIT_DONE : EXIT_FAILED;
}

// --- interfaces, image, scan ---

int bxNfuSession::ListInterfaces()
{
    bxUsableInterfaces interfaces;
    interfaces.Refresh();
    bxTextTable table({bxUtf8(_("Interface")), bxUtf8(_("Address")), bxUtf8(_("Mask")), bxUtf8(_("Broadcast"))});
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < interfaces.GetCount(); ++i) {
        const bxUsableInterface& usable = interfaces.Get(i);
        if (!bxUsableInterfaces::CanReachDevices(usable.address))
            continue;  // the endpoint would not use it
        const std::vector<std::string> row = {bxUtf8(usable.description),
                                              bxUtf8(bxProtocol::FormatAddress(usable.address)),
                                              bxUtf8(bxProtocol::FormatAddress(usable.mask)),
                                              bxUtf8(usable.broadcastText)};
        list.push_back({{"name", row[0]}, {"address", row[1]}, {"mask", row[2]}, {"broadcast", row[3]}});
        table.AddRow(row);
    }
    if (Json())
        PrintJson(list);
    else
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
    char word[16];
    std::snprintf(word, sizeof word, "%02X %02X %02X %02X", erase[0], erase[1], erase[2], erase[3]);
    char platform[16];
    std::snprintf(platform, sizeof platform, "0x%04X", unsigned(image.Platform()));
    const char* form = image.GetKind() == bxFirmwareImage::Kind::Scrambled ? "scrambled" : "plain";
    if (Json()) {
        PrintJson({{"file", m_Options.file},
                   {"form", form},
                   {"size", image.Size()},
                   {"blocks", image.Blocks()},
                   {"platform", image.Platform()},
                   {"erase_word", word},
                   {"crc32", Hex8(image.Checksum())}});
        return EXIT_DONE;
    }
    char line[256];
    m_Out << "file: " << m_Options.file << "\n";
    m_Out << "form: " << form << "\n";
    std::snprintf(line, sizeof line, "size: %u bytes (%u blocks of 256)\n", unsigned(image.Size()),
                  unsigned(image.Blocks()));
    m_Out << line;
    m_Out << "platform: " << platform << "\n";
    m_Out << "erase word: " << word << "\n";
    m_Out << "crc32: " << Hex8(image.Checksum()) << "\n";
    return EXIT_DONE;
}

int bxNfuSession::ListDevices()
{
    // In address order, whatever order the replies came in.
    std::vector<bxUpdateDevice*> devices = SelectTargets().devices;
    std::sort(devices.begin(), devices.end(), ByAddress);
    std::vector<std::unique_ptr<bxDeviceFacts>> facts;
    for (bxUpdateDevice* device : devices)
        facts.push_back(std::make_unique<bxDeviceFacts>(*device));

    if (Json()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& device : facts)
            list.push_back(device->ToJson());
        PrintJson(list);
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
    std::vector<bxUpdateDevice*>& targets = selection.devices;
    std::sort(targets.begin(), targets.end(), ByAddress);
    summary.notFound = selection.notFound;
    if (RefuseConflicts(targets))
        return EXIT_FAILED;

    if (m_Options.dryRun) {
        std::vector<DeviceLine> plan;
        for (const bxUpdateDevice* device : targets) {
            DeviceLine line = LineFor(*device);
            line.action = "update";
            if (device->GetPlatform() != image.Platform()) {
                line.action = "skip";
                line.reason = "not-suitable";
                char platforms[64];
                std::snprintf(platforms, sizeof platforms, "platform 0x%04X, the image's 0x%04X",
                              unsigned(device->GetPlatform()), unsigned(image.Platform()));
                line.details = platforms;
            } else if (!m_Options.expectFirmware.empty() && device->GetFirmware() == FromUtf8(m_Options.expectFirmware)) {
                line.action = "skip";
                line.reason = "current";
                line.details = bxUtf8(wxString::Format(_("reports %s already"), device->GetFirmware()));
            } else {
                line.details = bxUtf8(wxString::Format("%s -> %s", device->GetFirmware(), FromUtf8(m_Options.file)));
                if (!device->IsReachable())
                    line.details += bxUtf8(_(" (its address lies outside the local subnets)"));
            }
            plan.push_back(line);
        }
        const nlohmann::ordered_json described = {
            {"file", m_Options.file}, {"size", image.Size()}, {"crc32", Hex8(image.Checksum())}};
        return PrintPlan(plan, selection, described);
    }
    if (!EnoughTargets(selection))
        return EXIT_FAILED;  // nothing sent

    if (!targets.empty()) {
        std::unique_ptr<bxUpdateJournal> journal;
        if (!m_Options.JournalToStdout())
            journal = std::make_unique<bxUpdateJournal>(JournalPath(), bxNfuProgramVersion());
        OrderPoolByAddress();
        Select(targets);
        for (const bxUpdateDevice* device : targets)
            if (!device->IsReachable())
                Say(wxString::Format(_("%s probably cannot be updated: its address lies outside the local subnets"),
                                     device->DescribeForUser()));
        bxNfuProgress::Mode mode = bxNfuProgress::Mode::Plain;
        if (m_Options.progress == "json")
            mode = bxNfuProgress::Mode::Json;
        else if (m_Options.progress == "auto" && bxNfuLiveTerminal())
            mode = bxNfuProgress::Mode::Live;
        bxNfuProgress progressLines(stderr, mode, targets.size(), NowMs, bxNfuTerminalWidth);
        // --progress json is asked for by name: it is shown with --quiet too.
        const bool showProgress = !m_Options.quiet || mode == bxNfuProgress::Mode::Json;
        FlashListener progress(showProgress ? &progressLines : nullptr, m_Ui,
                               m_Options.JournalToStdout() ? &m_Out : nullptr);
        m_Endpoint->SetListener(&progress);
        bxUpdateRun& run = m_Endpoint->Updates();
        run.SetKeepGoing(m_Options.keepGoing);
        run.SetSummaryShown(false);  // the table below says it
        run.SetParallelTransfers(m_Options.parallel);
        run.SetExpectedFirmware(FromUtf8(m_Options.expectFirmware));
        run.SetSettingsWaitLimit(int32_t(m_Options.rebootTimeout) * 1000);
        run.SetJournal(journal.get());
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
        if (Interrupted() && !progress.ended) {
            // Every device in the middle of its update, and what it is left with.
            for (const auto& entry : progress.running) {
                const wxString who = FromUtf8(entry.second.label);
                const bxEndpointState state = entry.second.state;
                if (state < ST_ERASING)
                    Error(wxString::Format(_("stopped while %s was being updated, before its erase: its firmware is "
                                             "untouched"),
                                           who));
                else if (state == ST_FINISHED || state == ST_WAITING_FOR_SETTINGS)
                    Error(wxString::Format(_("stopped while %s was being updated: its new firmware was written and "
                                             "it was restarting; check its firmware version"),
                                           who));
                else
                    Error(wxString::Format(_("stopped while %s was being updated: it may be left without working "
                                             "firmware"),
                                           who));
            }
            run.Abort();
        }
        m_Endpoint->SetListener(nullptr);
        run.SetJournal(nullptr);
        m_Endpoint->ShowQueuedPrompts();
        summary.results = run.GetResults();
        std::stable_sort(summary.results.begin(), summary.results.end(),
                         [](const bxUpdateRecord& a, const bxUpdateRecord& b) { return a.address < b.address; });
        if (journal) {
            journal->Flush();
            const std::string failure = journal->TakeFailure();
            if (!failure.empty())
                Error(_("warning: ") + FromUtf8(failure));
        }
    }
    const nlohmann::ordered_json report = summary.ToJson();
    if (m_Options.JournalToStdout() || Json() || m_Options.ReportToStdout()) {
        // Standard output holds the journal's lines or the report alone;
        // the counts for the person watching.
        if (!m_Options.JournalToStdout())
            PrintJson(report);
        Say(FromUtf8(summary.CountsLine()));
    } else {
        summary.PrintTable(m_Out);
    }
    if (reportFile) {
        std::ofstream file(m_Options.report);
        file << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        if (!file) {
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
#ifndef _WIN32
    // "-": the journal read from standard input (flash writes its lines to
    // standard output itself).
    if (m_Options.journal == "-")
        return "/dev/stdin";
#endif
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
        PrintJson(list);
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
    Selection selection = SelectTargets();
    std::vector<bxUpdateDevice*>& targets = selection.devices;
    std::sort(targets.begin(), targets.end(), ByAddress);
    if (targets.empty() && selection.notFound.empty())
        Error(_("no device matches the targets"));
    if (m_Options.dryRun) {
        std::vector<DeviceLine> plan;
        for (const bxUpdateDevice* device : targets) {
            DeviceLine line = LineFor(*device);
            line.action = "identify";
            line.details = bxUtf8(wxString::Format(_("identifies itself for %d seconds"), IDENTIFY_DURATION / 1000));
            plan.push_back(line);
        }
        const int status = PrintPlan(plan, selection);
        return targets.empty() ? EXIT_FAILED : status;
    }
    if (!EnoughTargets(selection))
        return EXIT_FAILED;  // nothing sent
    std::vector<DeviceLine> lines;
    for (bxUpdateDevice* device : targets) {
        DeviceLine line = LineFor(*device);
        // One device at a time, so that a request that could not be sent
        // is that device's failure.
        m_Endpoint->ResetSends();
        Select({device});
        m_Endpoint->Commands().Identify(IDENTIFY_DURATION);
        if (m_Endpoint->GetSends().sent > 0) {
            line.result = "done";
            if (!Json())
                Result(wxString::Format(_("%s identifies itself"), device->DescribeForUser()));
        } else {
            line.result = "failed";
            line.message = m_Endpoint->UnroutedHosts().empty() ? bxUtf8(_("the request could not be sent"))
                                                               : bxUtf8(_("no route to the device's network"));
            Error(device->DescribeForUser() + ": " + FromUtf8(line.message));
        }
        lines.push_back(line);
    }
    for (const bxNfuTarget& missing : selection.notFound)
        lines.push_back(LineFor(missing));
    RunFor(100);  // the datagrams are on their way
    const int status = FinishResults(lines);
    return targets.empty() ? EXIT_FAILED : status;
}

int bxNfuSession::SetIp()
{
    Selection selection = SelectTargets();
    // The addresses go in the order of the exact targets (--ip, then --mac,
    // then --serial); chosen by --all or --filter, in address order,
    // whatever order the replies came in.
    const std::vector<bxUpdateDevice*> ordered = selection.devices;
    if (ordered.empty()) {
        if (!m_Options.dryRun && !EnoughTargets(selection))
            return EXIT_FAILED;  // nothing sent
        if (selection.notFound.empty())
            Error(_("no device matches the targets"));
        std::vector<DeviceLine> lines;
        for (const bxNfuTarget& missing : selection.notFound)
            lines.push_back(LineFor(missing));
        if (m_Options.dryRun)
            PrintPlan({}, selection);
        else
            FinishResults(lines);
        return EXIT_FAILED;
    }
    Select(ordered);
    const wxString sharedIdentity = m_Endpoint->Commands().DescribeSharedIdentity();
    if (!sharedIdentity.empty()) {
        Error(sharedIdentity);
        return EXIT_FAILED;
    }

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

    // Who each target is, to find it again after the change.
    struct Target {
        DeviceLine line;
        wxString label;
        wxString mac;
        uint16_t serial, platform;
        wxString before;
        uint32_t expected;  // its new static address; 0: dynamic
    };
    std::vector<Target> before;
    uint32_t next = first;
    for (const bxUpdateDevice* device : plan) {
        Target target{LineFor(*device),       device->GetName(),        device->GetMacText(), device->GetSerial(),
                      device->GetPlatform(), device->GetAddressText(), first ? next++ : 0};
        DeviceLine& line = target.line;
        line.action = "set-ip";
        if (first) {
            line.settings = {{"dhcp", false},
                             {"address", bxUtf8(bxProtocol::FormatAddress(target.expected))},
                             {"mask", bxUtf8(bxProtocol::FormatAddress(mask))},
                             {"gateway", gateway ? nlohmann::ordered_json(bxUtf8(bxProtocol::FormatAddress(gateway)))
                                                 : nlohmann::ordered_json(nullptr)}};
            line.details =
                gateway ? bxUtf8(wxString::Format(_("%s, mask %s, gateway %s"),
                                                  bxProtocol::FormatAddress(target.expected),
                                                  bxProtocol::FormatAddress(mask), bxProtocol::FormatAddress(gateway)))
                        : bxUtf8(wxString::Format(_("%s, mask %s"), bxProtocol::FormatAddress(target.expected),
                                                  bxProtocol::FormatAddress(mask)));
        } else {
            line.settings = {{"dhcp", true}};
            line.details = bxUtf8(_("its address by DHCP"));
        }
        before.push_back(target);
    }
    if (m_Options.dryRun) {
        std::vector<DeviceLine> lines;
        for (const Target& target : before)
            lines.push_back(target.line);
        return PrintPlan(lines, selection);
    }
    if (!EnoughTargets(selection))
        return EXIT_FAILED;  // nothing sent
    for (size_t i = 0; i < plan.size(); ++i) {
        const Target& target = before[i];
        const wxString text =
            wxString::Format(_("%s will get %s"), plan[i]->DescribeForUser(),
                             first ? bxProtocol::FormatAddress(target.expected) : _("its address by DHCP"));
        if (Json())
            Say(text);
        else
            Result(text);
    }
    m_Endpoint->ResetSends();
    if (!m_Endpoint->Commands().SetIPConfig(plan, first, mask, gateway)) {
        Error(_("Set IP was not sent: the program is busy. Try again in a moment."));
        return EXIT_FAILED;
    }
    if (m_Endpoint->GetSends().sent == 0) {
        Error(m_Endpoint->UnroutedHosts().empty() ? _("Set IP could not be sent")
                                                  : _("no route to any network: Set IP could not be sent"));
        return EXIT_FAILED;
    }
    RunFor(SETTLE_AFTER_SET_IP_MS);

    // Where they answer now.
    m_Endpoint->ForgetDevices();
    m_Pool.Clear(true, true, true);
    if (!Scan())
        return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
    std::vector<DeviceLine> lines;
    for (Target& target : before) {
        const bxUpdateDevice* now = nullptr;
        for (const bxUpdateDevice* device : Devices())
            if (device->GetMacText() == target.mac && device->GetSerial() == target.serial &&
                device->GetPlatform() == target.platform)
                now = device;
        const wxString who = target.label + " (MAC " + target.mac + ")";
        DeviceLine& line = target.line;
        line.facts["ip_after"] = now ? nlohmann::ordered_json(bxUtf8(now->GetAddressText())) : nullptr;
        line.result = "failed";
        if (!now) {
            line.message = bxUtf8(wxString::Format(_("no longer answers (it had %s)"), target.before));
            Error(who + ": " + FromUtf8(line.message));
        } else if (target.expected != 0 && now->GetAddress() != target.expected) {
            line.message = bxUtf8(wxString::Format(_("answers from %s, not from its new address %s"),
                                                   now->GetAddressText(), bxProtocol::FormatAddress(target.expected)));
            Error(who + " " + FromUtf8(line.message));
        } else {
            line.result = "done";
            if (!Json())
                Result(wxString::Format(_("%s: %s -> %s"), who, target.before, now->GetAddressText()));
        }
        lines.push_back(line);
    }
    for (const bxNfuTarget& missing : selection.notFound)
        lines.push_back(LineFor(missing));
    return FinishResults(lines);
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
        Error(wxString::Format(_("the MAC address file %s cannot be read"), macFile));
        return EXIT_BAD_INPUT;
    }

    const int status = Prepare();
    if (status >= 0)
        return status;
    Selection selection;
    bxUpdateDevice* device = DeviceAt(m_Options.ip);
    if (!device) {
        selection.notFound.push_back({bxNfuTarget::Kind::Address, m_Options.ip});
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(m_Options.ip)));
        if (m_Options.dryRun)
            PrintPlan({}, selection);
        else
            FinishResults({LineFor(selection.notFound.front())});
        return EXIT_FAILED;
    }
    selection.devices.push_back(device);
    if (RefuseConflicts({device}))
        return EXIT_FAILED;

    const uint32_t serial = uint32_t(m_Options.serial);
    bxMacAddressSearch found;
    if (!bxMacAddressFile(macFile).Search(device->GetPlatform(), serial, found)) {
        Error(wxString::Format(_("the MAC address file %s cannot be read"), macFile));
        return EXIT_BAD_INPUT;
    }
    uint8_t mac[6] = {};
    wxString entry;
    if (!bxMacAddressFile::ProposeMac(found, serial, FromUtf8(m_Options.entry), mac, &entry)) {
        if (!m_Options.entry.empty())
            Error(wxString::Format(_("%s has no generic entry named %s"), macFile, FromUtf8(m_Options.entry)));
        else
            Error(wxString::Format(_("%s has no MAC address for serial %u of platform 0x%04X (serial out of range)"),
                                   macFile, serial, unsigned(device->GetPlatform())));
        return EXIT_BAD_INPUT;
    }
    const wxString macText =
        wxString::Format("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    DeviceLine line = LineFor(*device);
    line.action = "set-mac-serial";
    line.settings = {{"mac", bxUtf8(macText)}, {"serial", serial}, {"entry", bxUtf8(entry)}};
    line.details = bxUtf8(wxString::Format(_("MAC %s, serial %u (entry %s)"), macText, serial, entry));
    if (m_Options.dryRun)
        return PrintPlan({line}, selection);

    MacSerialListener listener;
    m_Endpoint->SetListener(&listener);
    const wxString who = device->DescribeForUser();
    m_Endpoint->ResetSends();
    if (!m_Endpoint->Commands().SetMacAndSerial(device, mac, uint16_t(serial))) {
        m_Endpoint->SetListener(nullptr);
        Error(_("The MAC address and serial were not sent: the device has no known IP address or a firmware update "
                "is running."));
        return EXIT_FAILED;
    }
    if (m_Endpoint->GetSends().sent == 0) {
        m_Endpoint->SetListener(nullptr);
        Error(wxString::Format(_("%s: the MAC address and serial number could not be sent (no route?)"), who));
        return EXIT_FAILED;
    }
    RunUntil([&] { return listener.ended; }, -1);
    m_Endpoint->SetListener(nullptr);
    m_Endpoint->ShowQueuedPrompts();
    if (Interrupted())
        return EXIT_INTERRUPTED;
    switch (listener.outcome) {
    case bxMacSerialOutcome::Set:
        line.result = "done";
        if (!Json())
            Result(wxString::Format(_("%s: MAC %s and serial %u set (entry %s)"), who, macText, serial, entry));
        break;
    case bxMacSerialOutcome::Refused:
        line.result = "failed";
        line.message = bxUtf8(_("the device refused its MAC address and serial number"));
        break;
    default:
        line.result = "failed";
        line.message = bxUtf8(_("the device did not answer"));
        break;
    }
    if (!line.message.empty())
        Error(who + ": " + FromUtf8(line.message));
    return FinishResults({line});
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
    m_Endpoint->ShowQueuedPrompts();
    if (!received) {
        Error(wxString::Format(_("%s did not send a screenshot"), device->DescribeForUser()));
        return EXIT_FAILED;
    }
    if (m_Options.output == "-") {
        m_Out.write(reinterpret_cast<const char*>(listener.bitmap.data()), std::streamsize(listener.bitmap.size()));
        m_Out.flush();
        Say(wxString::Format(_("screenshot of %s written to standard output"), device->DescribeForUser()));
        return m_Out ? EXIT_DONE : EXIT_FAILED;
    }
    if (!WriteWhole(output, listener.bitmap)) {
        Error(wxString::Format(_("the screenshot cannot be written to %s"), output));
        return EXIT_FAILED;
    }
    if (Json())
        PrintJson({{"device", bxDeviceFacts(*device).ToJson()},
                   {"file", m_Options.output},
                   {"bytes", listener.bitmap.size()}});
    else
        Result(wxString::Format(_("screenshot of %s saved to %s"), device->DescribeForUser(), output));
    return EXIT_DONE;
}
