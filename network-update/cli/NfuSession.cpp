// bxNfuSession's core: construction, Run and the dispatch to the commands,
// opening the endpoint and the scan, selecting the targets, and the output
// that the commands share (plans of dry runs, results, messages). The
// commands themselves are in NfuInfoCommands.cpp, NfuFlashCommand.cpp and
// NfuDeviceCommands.cpp.
#include "cli/NfuSession.h"

#include "Network/UsableInterfaces.h"
#include "cli/FlashSummary.h"
#include "cli/NfuEndpoint.h"
#include "cli/NfuFilter.h"
#include "cli/NfuSessionSupport.h"
#include "cli/NfuTerminal.h"
#include "cli/TextTable.h"
#include "common/endpoint/DeviceFacts.h"
#include "common/endpoint/UpdateDevice.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/intl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace bxNfuSessionSupport;

namespace {

// The type and volatile are what a signal handler may write to while the main code reads it.
// Nothing here sets it back to 0, so after a stop each later wait ends at once too, unless its
// condition already holds.
volatile std::sig_atomic_t g_StopRequested = 0;

// How long the last replies of a scan may take after its last round.
constexpr int LATE_REPLIES_MS = 300;

nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

void bxNfuSession::RequestStop() { g_StopRequested = 1; }

bxNfuSession::bxNfuSession(const bxNfuOptions& options, std::ostream& out)
    : m_Options(options), m_Out(out), m_Ui(options.quiet), m_Loop(new wxConsoleEventLoop), m_Pool(INT32_MAX)
{
    // wxWidgets code that asks for the active event loop finds this one, although no wxApp runs a
    // main loop.
    wxEventLoopBase::SetActive(m_Loop.get());
}

// The order matters: the endpoint lets go of its devices and is destroyed while the pool still
// holds them, and only then is the pool cleared. The active loop is unset last, because m_Loop is
// destroyed after this body and the toolkit would keep a pointer to it.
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

// Texts from devices may hold invalid UTF-8. The replace handler puts a replacement character
// there, where the default would throw and lose the whole output.
void bxNfuSession::PrintJson(const nlohmann::ordered_json& json) const
{
    m_Out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    m_Out.flush();
}

bool bxNfuSession::Interrupted() const { return g_StopRequested != 0; }

// The condition is tested before the stop and the deadline, so a result that arrives together with
// either still counts. Without a condition, as RunFor calls it, the method waits out the time and
// returns false. A condition that holds from the start returns true without running the loop.
bool bxNfuSession::RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        if (done && done())
            return true;
        if (Interrupted() || (timeoutMs >= 0 && NowMs() >= deadline))
            return false;
        // The wait is short so that a stop, the deadline or a change in the condition is noticed
        // within about 20 ms even when no event arrives.
        m_Loop->DispatchTimeout(20);
        // The toolkit's console application object: no wxApp (wxTheApp
        // would cast it to one).
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
    }
}

// The commands before Prepare are called without the common opening and scan; those after it find
// an open endpoint and a finished scan. A new command has to go on the right side of that call.
int bxNfuSession::Run()
{
    const std::string& command = m_Options.command;
    std::string filterError;
    // The filter is parsed only for its error here, and the object is thrown away; SelectTargets
    // parses it again for use.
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
    // -1 means go on. Any status from 0 up is an exit status and ends the run before the command
    // starts.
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
    // The socket is tested twice: once after the endpoint is made, and again after Rebind, which
    // can lose it when the chosen interface cannot be used.
    m_Endpoint = std::make_unique<bxNfuEndpoint>();
    m_Endpoint->SetPool(&m_Pool);
    if (!m_Endpoint->HasSocket()) {
        Error(_("UDP port 6464 cannot be used (another program holds it?): nothing was sent."));
        return EXIT_BAD_INPUT;
    }
    if (!m_Options.interfaceAddress.empty()) {
        bxUsableInterfaces interfaces;
        interfaces.Refresh();
        // The wanted address must match a present interface and also be one from which devices can
        // be reached; either alone leaves `chosen` null and nothing is scanned.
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
    // Targets and pace have to be set before Scan, which works out its time limit from both.
    m_Endpoint->Discovery().SetScanTargets(targets);
    m_Endpoint->Discovery().SetSweepPace(m_Options.pace);
    // A false from Scan has two causes, told apart here: the user's stop gives 130, a scan that
    // did not end in time gives 1.
    if (!Scan())
        return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
    if (!ScanWasSent())
        return EXIT_FAILED;
    return -1;
}

// One datagram that went out is enough: with 1 sent and 2 failed, the scan counts as sent, since
// devices may still answer on that network. No attempt at all is no failure either. Only when each
// send failed is an error told, with the missing route named if there was one.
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
    // The counters start from zero so that ScanWasSent judges this scan alone and not an earlier
    // one.
    m_Endpoint->ResetSends();
    discovery.StartScan(m_Options.rounds);
    // The broadcast rounds, and a sweep's rounds at its pace with their
    // waits for late answers.
    const double sweepMs =
        double(discovery.GetScanTargets().AddressCount()) * 1000.0 / discovery.GetSweepPace() * bxDiscovery::SWEEP_ROUNDS +
        bxDiscovery::SWEEP_ROUNDS * bxDiscovery::SWEEP_GRACE_MS;
    // Ten broadcast rounds without scan targets give 10 * 100 + 5000 = 6000 ms. It is an upper
    // limit; the wait normally ends as soon as the endpoint is idle.
    const int timeoutMs = m_Options.rounds * 100 + 5000 + (discovery.GetScanTargets().Empty() ? 0 : int(sweepMs));
    const bool live = !m_Options.quiet && bxNfuLiveTerminal();
    int64_t lastShown = NowMs();
    // The condition also shows the sweep's progress, since RunUntil calls it on each pass of the
    // loop. lastShown limits this to every 200 ms on a live terminal and every 2 s elsewhere,
    // where each report stays as a line of its own.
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
    // A sweep that ran may have left its live line without a newline. It is erased so that the
    // next message does not start behind it.
    if (live && discovery.GetSweepProgress().round > 0)
        std::fputs("\r\033[K", stderr);
    if (!ended)
        return false;
    // The endpoint is idle once the rounds are over, but answers may still be on their way; the
    // loop has to keep running to take them in. A stop during this wait makes the scan count as
    // interrupted.
    RunFor(LATE_REPLIES_MS);
    for (const wxString& target : discovery.GetUnsentTargets())
        Error(wxString::Format(_("the scan target %s could not be reached (no route to it?)"), target));
    return !Interrupted();
}

// From the second round on, only addresses that stayed silent are asked, so toAsk then counts
// those and the words change with it.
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
        // The carriage return and the erase sequence come first, so a shorter text leaves no rest
        // of the longer one before it. A width of 0 or 1 means that there is nothing to cut to.
        std::fprintf(stderr, "\r\033[K%s", (width > 1 ? bxTextTable::Cut(line, size_t(width - 1)) : line).c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

std::vector<bxUpdateDevice*> bxNfuSession::Devices() const
{
    std::vector<bxUpdateDevice*> devices;
    // The pool holds objects of other types too, and devices may have no address yet; neither can
    // be a target. The pointers stay owned by the pool.
    for (bxObjectWithProperties* object : m_Pool.GetObjects())
        if (auto* device = dynamic_cast<bxUpdateDevice*>(object))
            if (device->GetAddress() != 0)
                devices.push_back(device);
    return devices;
}

bxUpdateDevice* bxNfuSession::DeviceAt(const std::string& address) const
{
    // Null before Prepare has made the endpoint, and also when no device is known at the address.
    return m_Endpoint ? m_Endpoint->Discovery().FindDevice(ParsedAddress(address)) : nullptr;
}

std::vector<bxUpdateDevice*> bxNfuSession::ExactTargets(std::vector<bxNfuTarget>& notFound) const
{
    const bxNfuTargets& targets = m_Options.targets;
    std::vector<bxUpdateDevice*> candidates;
    // A device named twice, say by --ip and again by --serial, is taken once and keeps the place
    // of its first mention. Without this it would be handled twice.
    auto take = [&candidates](bxUpdateDevice* device) {
        if (std::find(candidates.begin(), candidates.end(), device) == candidates.end())
            candidates.push_back(device);
    };
    std::vector<bxUpdateDevice*> all = Devices();
    // Sorted so that several devices matching one MAC address or serial number are taken in
    // address order, not in the order of their replies.
    std::sort(all.begin(), all.end(), ByAddress);
    for (const std::string& address : targets.addresses) {
        if (bxUpdateDevice* device = DeviceAt(address))
            take(device);
        else
            notFound.push_back({bxNfuTarget::Kind::Address, address});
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
            notFound.push_back({bxNfuTarget::Kind::Mac, text});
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
            notFound.push_back({bxNfuTarget::Kind::Serial, text});
    }
    return candidates;
}

// The filter is applied after the missing targets are told. A device that answers but does not
// pass the filter is therefore dropped without a message and does not appear in notFound.
bxNfuSession::Selection bxNfuSession::SelectTargets()
{
    const bxNfuTargets& targets = m_Options.targets;
    Selection selection;
    std::vector<bxUpdateDevice*> candidates;
    if (targets.Exact()) {
        candidates = ExactTargets(selection.notFound);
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
    // Returns with no devices instead of all candidates, so a filter that fails to parse can never
    // widen the selection.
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
    // A negative number means that --expect was not given. It has to be tested first, because as a
    // size_t it would become huge and no selection would be enough. With --expect 5 and three
    // devices left after the filter, the answer is false.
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
    // Devices selected earlier are cleared first; otherwise they would stay selected beside the
    // new ones.
    m_Pool.DeselectAll(false);
    for (bxUpdateDevice* device : devices)
        device->SetSelected(true, false);
}

void bxNfuSession::OrderPoolByAddress()
{
    // Devices() returns a list of its own, so the pool can be changed in the loop. Each device is
    // taken out and put back in turn, which leaves them in sorted order; the stable sort keeps
    // devices that share an address in their present order.
    std::vector<bxUpdateDevice*> devices = Devices();
    std::stable_sort(devices.begin(), devices.end(), ByAddress);
    for (bxUpdateDevice* device : devices) {
        m_Pool.Remove(device, false);
        m_Pool.Add(device, false);
    }
}

// Stops at the first conflict and names only that one. Callers have to ask before they send
// anything, since a command to a shared address could reach the wrong device.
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
    // The facts are a copy taken now, so the line still tells what was found after the command has
    // changed the device.
    line.facts = bxDeviceFacts(device).ToJson();
    line.label = bxUtf8(device.DescribeForUser());
    return line;
}

// Each key of the scan is present and null except the one the user gave, so JSON readers find the
// same keys for missing devices as for found ones. The MAC address and serial number go in their
// parsed form, or as typed if they do not parse.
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
    // Asked before any output, so the message about too few devices comes ahead of the plan. The
    // plan is printed all the same, and only the exit status changes.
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
            // Strings are taken without the quotes that dump() would add, null becomes "-", and a
            // serial number 12 becomes "12". The line is const, so a missing key is not created:
            // the facts must hold each key asked for here.
            auto text = [&line](const char* key) {
                const nlohmann::ordered_json& value = line.facts[key];
                return value.is_string() ? value.get<std::string>() : value.is_null() ? std::string("-")
                                                                                        : value.dump();
            };
            std::string details = line.details;
            // A reason "current" with details "x" gives "current: x", and a reason alone has no
            // colon.
            if (!line.reason.empty())
                details = line.reason + (details.empty() ? "" : ": " + details);
            table.AddRow({text("name"), text("ip"), text("mac"), text("serial"), text("firmware"), line.action,
                          details});
        }
        table.PrintAligned(m_Out);
    }
    m_Out.flush();  // the plan before the word on it
    Say(_("dry run: nothing was sent besides the scan"));
    // A missing exact target makes the dry run fail even when enough other devices were found, so
    // a script can notice it before the real run.
    return selection.notFound.empty() && enough ? EXIT_DONE : EXIT_FAILED;
}

int bxNfuSession::FinishResults(const std::vector<DeviceLine>& lines)
{
    // No lines at all count as done, so a caller without targets has to settle its exit status
    // itself.
    bool allDone = true;
    for (const DeviceLine& line : lines)
        allDone = allDone && line.result == "done";
    if (!Json())
        return allDone ? EXIT_DONE : EXIT_FAILED;
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    // The three keys are there from the start, so a count of 0 is shown too. Two devices done and
    // one missing give 2, 0 and 1.
    nlohmann::ordered_json summary = {{"done", 0}, {"failed", 0}, {"not-found", 0}};
    for (const DeviceLine& line : lines) {
        nlohmann::ordered_json device = line.facts;
        device["result"] = line.result;
        device["message"] = TextOrNull(line.message);
        if (!line.settings.is_null())
            device["new"] = line.settings;
        devices.push_back(device);
        // The result must be one of the keys above: another text would add a null entry, and
        // reading that as an int throws.
        summary[line.result] = summary[line.result].get<int>() + 1;
    }
    PrintJson({{"devices", devices}, {"summary", summary}});
    return allDone ? EXIT_DONE : EXIT_FAILED;
}
