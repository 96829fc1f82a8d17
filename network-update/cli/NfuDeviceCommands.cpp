// bxNfuSession's commands that change or ask one device after another:
// identify, set-ip (with the rescan that finds the devices again),
// set-mac-serial and screenshot.
#include "cli/NfuSession.h"

#include "cli/NfuEndpoint.h"
#include "cli/NfuSessionSupport.h"
#include "common/endpoint/DeviceFacts.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/MacAddressFile.h"
#include "common/support/Settings.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

using namespace bxNfuSessionSupport;

namespace {

// In milliseconds: the plan divides it by 1000 and says "5 seconds".
constexpr int IDENTIFY_DURATION = 5000;
// The wait for the devices to take a new IP configuration before the rescan.
constexpr int SETTLE_AFTER_SET_IP_MS = 1000;
// A screenshot comes within 3 s (the endpoint then reports that it did not).
constexpr int SCREENSHOT_WAIT_MS = 3500;

// Notes how a MAC/serial assignment ended.
class MacSerialListener : public bxEndpointListener {
public:
    // SendMacSerial waits for ended and only then reads outcome, so both are set here together.
    void OnMacSerialEnded(bxMacSerialOutcome result) override
    {
        outcome = result;
        ended = true;
    }
    bool ended = false;
    // Stands until an answer is reported, so a wait that ends without one reads as "did not
    // answer".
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
    // The second argument allows an existing file to be overwritten; without it Create would fail
    // on one.
    if (!file.Create(path, true))
        return false;
    // Close belongs to the test, because buffered data can still fail to reach the disk at that
    // point.
    return file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Close();
}

}  // namespace

// --- identify, set-ip ---

int bxNfuSession::Identify()
{
    Selection selection = SelectTargets();
    std::vector<bxUpdateDevice*>& targets = selection.devices;
    // Address order makes the output independent of the order in which the devices were found.
    std::sort(targets.begin(), targets.end(), ByAddress);
    // This message is for a selection that came out empty although no named target is missing.
    // Missing targets get lines of their own further down.
    if (targets.empty() && selection.notFound.empty())
        Error(_("no device matches the targets"));
    // The dry run branches off before EnoughTargets is asked, so it shows its plan even where a
    // real run would stop there.
    if (m_Options.dryRun) {
        std::vector<DeviceLine> plan;
        for (const bxUpdateDevice* device : targets) {
            DeviceLine line = LineFor(*device);
            line.action = "identify";
            line.details = bxUtf8(wxString::Format(_("identifies itself for %d seconds"), IDENTIFY_DURATION / 1000));
            plan.push_back(line);
        }
        const int status = PrintPlan(plan, selection);
        // Without a device the command fails, whatever status the printed plan gave.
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
        // Identify takes a duration but no device, so the device has to be made the selection
        // first.
        Select({device});
        m_Endpoint->Commands().Identify(IDENTIFY_DURATION);
        // The count starts at zero for this device because of the reset above. "done" therefore
        // means that the request went out; no answer from the device is awaited.
        if (m_Endpoint->GetSends().sent > 0) {
            line.result = "done";
            if (!Json())
                Result(wxString::Format(_("%s identifies itself"), device->DescribeForUser()));
        } else {
            // The failed host is still noted in the endpoint, so the route can be probed now. An
            // empty set means that a route exists and the send failed for another reason.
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
    // FinishResults runs in either case, so the lines of missing targets are printed before the
    // failure is returned.
    return targets.empty() ? EXIT_FAILED : status;
}

// Who each target is, to find it again after the change.
struct bxNfuSession::IpChange {
    // Copies of what the device said before the change. SetIp clears the pool before
    // ReportIpChanges reads them, so nothing in here may point to a device.
    DeviceLine line;
    wxString label;
    wxString mac;
    uint16_t serial, platform;
    wxString before;
    uint32_t expected;  // its new static address; 0: dynamic
};

// Plans, sends, waits, rescans and compares, in that order. The refusals come before the dry run,
// so a dry run ends with the same errors as a real one for a shared identity or an unsuitable
// configuration.
int bxNfuSession::SetIp()
{
    Selection selection = SelectTargets();
    // The addresses go in the order of the exact targets (--ip, then --mac,
    // then --serial); chosen by --all or --filter, in address order,
    // whatever order the replies came in.
    const std::vector<bxUpdateDevice*> ordered = selection.devices;
    if (ordered.empty())
        return SetIpWithoutTargets(selection);
    // The commands object looks at the selection for the shared identity, so the devices are
    // selected before it is asked.
    Select(ordered);
    const wxString sharedIdentity = m_Endpoint->Commands().DescribeSharedIdentity();
    if (!sharedIdentity.empty()) {
        Error(sharedIdentity);
        return EXIT_FAILED;
    }

    // With --dhcp all three values are 0, and a first of 0 is what the later steps take as the
    // sign for a dynamic address. A static configuration without a gateway passes 0 for the
    // gateway alone.
    const uint32_t first = m_Options.dhcp ? 0 : ParsedAddress(m_Options.address);
    const uint32_t mask = m_Options.dhcp ? 0 : ParsedAddress(m_Options.mask);
    const uint32_t gateway = m_Options.dhcp || m_Options.gateway.empty() ? 0 : ParsedAddress(m_Options.gateway);
    // A vector of pointers does not convert to one of const pointers, hence the copy. It keeps the
    // order, which decides who gets which address.
    const std::vector<const bxUpdateDevice*> plan(ordered.begin(), ordered.end());
    if (!IpChangeAllowed(plan, first, mask, gateway))
        return EXIT_BAD_INPUT;  // nothing sent

    // From here on changes[i] belongs to plan[i]; SendIpChanges relies on the two running in step.
    std::vector<IpChange> changes = PlanIpChanges(plan, first, mask, gateway);
    if (m_Options.dryRun) {
        std::vector<DeviceLine> lines;
        for (const IpChange& change : changes)
            lines.push_back(change.line);
        return PrintPlan(lines, selection);
    }
    if (!EnoughTargets(selection))
        return EXIT_FAILED;  // nothing sent
    // A status of 0 or more ends the command; -1 means that the request is out and the rescan can
    // follow.
    const int sent = SendIpChanges(plan, changes, first, mask, gateway);
    if (sent >= 0)
        return sent;
    RunFor(SETTLE_AFTER_SET_IP_MS);

    // Where they answer now.
    m_Endpoint->ForgetDevices();
    // Emptied so that the scan fills the pool only with devices that answer now; a leftover entry
    // would be reported with its old address. From here on the device pointers in ordered, plan
    // and selection must not be used, and ReportIpChanges reads only selection.notFound.
    m_Pool.Clear(true, true, true);
    // A failed scan and an interrupted one end alike here, so the interruption is asked for
    // separately to give it its own exit status.
    if (!Scan())
        return Interrupted() ? EXIT_INTERRUPTED : EXIT_FAILED;
    return ReportIpChanges(changes, selection);
}

// Ends in EXIT_FAILED on every path; the paths differ in what is printed first. EnoughTargets is
// asked only in a real run, so a dry run still gets its plan with the missing targets.
int bxNfuSession::SetIpWithoutTargets(const Selection& selection)
{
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

// Two kinds of objection: a refusal by CheckIPConfig is final, while devices that would move out
// of reach are listed one by one and --yes overrules them. Both are settled before anything is
// sent.
bool bxNfuSession::IpChangeAllowed(const std::vector<const bxUpdateDevice*>& plan, uint32_t first, uint32_t mask,
                                   uint32_t gateway)
{
    const wxString refusal = m_Endpoint->Commands().CheckIPConfig(plan, first, mask, gateway);
    if (!refusal.empty()) {
        Error(refusal);
        return false;
    }
    const std::vector<wxString> lostReach = m_Endpoint->Commands().DescribeLostReach(plan, first, mask);
    if (!lostReach.empty() && !m_Options.yes) {
        for (const wxString& lost : lostReach)
            Error(lost);
        Error(_("nothing was sent: give --yes to send anyway"));
        return false;
    }
    return true;
}

// Hands out consecutive addresses in the order of plan: with first = N, three devices expect N,
// N+1 and N+2. With first = 0 each one expects 0, which stands for a dynamic address.
std::vector<bxNfuSession::IpChange> bxNfuSession::PlanIpChanges(const std::vector<const bxUpdateDevice*>& plan,
                                                                uint32_t first, uint32_t mask,
                                                                uint32_t gateway) const
{
    std::vector<IpChange> changes;
    uint32_t next = first;
    for (const bxUpdateDevice* device : plan) {
        // The values follow the order of IpChange's members, so a member moved there has to be
        // moved here as well. next goes up only for static addresses.
        IpChange change{LineFor(*device),      device->GetName(),        device->GetMacText(), device->GetSerial(),
                        device->GetPlatform(), device->GetAddressText(), first ? next++ : 0};
        DeviceLine& line = change.line;
        line.action = "set-ip";
        if (first) {
            // The JSON keeps the gateway key when none is given, with null as its value; the text
            // in details leaves the gateway out instead.
            line.settings = {{"dhcp", false},
                             {"address", bxUtf8(bxProtocol::FormatAddress(change.expected))},
                             {"mask", bxUtf8(bxProtocol::FormatAddress(mask))},
                             {"gateway", gateway ? nlohmann::ordered_json(bxUtf8(bxProtocol::FormatAddress(gateway)))
                                                 : nlohmann::ordered_json(nullptr)}};
            line.details =
                gateway ? bxUtf8(wxString::Format(_("%s, mask %s, gateway %s"),
                                                  bxProtocol::FormatAddress(change.expected),
                                                  bxProtocol::FormatAddress(mask), bxProtocol::FormatAddress(gateway)))
                        : bxUtf8(wxString::Format(_("%s, mask %s"), bxProtocol::FormatAddress(change.expected),
                                                  bxProtocol::FormatAddress(mask)));
        } else {
            line.settings = {{"dhcp", true}};
            line.details = bxUtf8(_("its address by DHCP"));
        }
        changes.push_back(change);
    }
    return changes;
}

// Announces each change, then sends them all in one request. Returns -1 when at least one datagram
// went out, otherwise the exit status for SetIp to return.
int bxNfuSession::SendIpChanges(const std::vector<const bxUpdateDevice*>& plan, const std::vector<IpChange>& changes,
                                uint32_t first, uint32_t mask, uint32_t gateway)
{
    for (size_t i = 0; i < plan.size(); ++i) {
        const IpChange& change = changes[i];
        const wxString text =
            wxString::Format(_("%s will get %s"), plan[i]->DescribeForUser(),
                             first ? bxProtocol::FormatAddress(change.expected) : _("its address by DHCP"));
        // With JSON output these sentences go out as messages, so that they do not mix with the
        // JSON results.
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
    // SetIPConfig can accept the request and still no datagram leave the machine, so the send
    // count is checked as well. One that got out is enough to go on; a device that missed its
    // change shows up in the report after the rescan.
    if (m_Endpoint->GetSends().sent == 0) {
        Error(m_Endpoint->UnroutedHosts().empty() ? _("Set IP could not be sent")
                                                  : _("no route to any network: Set IP could not be sent"));
        return EXIT_FAILED;
    }
    return -1;
}

// Looks for each changed device among those the rescan found and compares its address with the
// planned one. Fills in the lines begun by PlanIpChanges, which is why changes is not const.
int bxNfuSession::ReportIpChanges(std::vector<IpChange>& changes, const Selection& selection)
{
    std::vector<DeviceLine> lines;
    for (IpChange& change : changes) {
        // The address may have changed, so a device is recognised by MAC, serial and platform
        // together. If several match, the last one counts.
        const bxUpdateDevice* now = nullptr;
        for (const bxUpdateDevice* device : Devices())
            if (device->GetMacText() == change.mac && device->GetSerial() == change.serial &&
                device->GetPlatform() == change.platform)
                now = device;
        const wxString who = change.label + " (MAC " + change.mac + ")";
        DeviceLine& line = change.line;
        line.facts["ip_after"] = now ? nlohmann::ordered_json(bxUtf8(now->GetAddressText())) : nullptr;
        // Failure is the starting point; only the last branch below turns it into "done".
        line.result = "failed";
        // With DHCP expected is 0, so the address is not compared and any answer counts as done,
        // even one from the address the device had before.
        if (!now) {
            line.message = bxUtf8(wxString::Format(_("no longer answers (it had %s)"), change.before));
            Error(who + ": " + FromUtf8(line.message));
        } else if (change.expected != 0 && now->GetAddress() != change.expected) {
            line.message = bxUtf8(wxString::Format(_("answers from %s, not from its new address %s"),
                                                   now->GetAddressText(), bxProtocol::FormatAddress(change.expected)));
            Error(who + " " + FromUtf8(line.message));
        } else {
            line.result = "done";
            if (!Json())
                Result(wxString::Format(_("%s: %s -> %s"), who, change.before, now->GetAddressText()));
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
    // The file is settled before Prepare, so a missing or unreadable one ends the command before
    // the devices are looked for.
    wxString macFile;
    if (!FindMacFile(macFile))
        return EXIT_BAD_INPUT;

    // A status of 0 or more is the command's exit status; a negative one means go on.
    const int status = Prepare();
    if (status >= 0)
        return status;
    // Built by hand for the one device asked for, because PrintPlan takes a selection.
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
    uint8_t mac[6] = {};
    wxString entry;
    // The lookup needs the device's platform, so it can only follow once the device is found. It
    // still comes before the dry run, whose plan names the MAC address and the entry.
    if (!ProposeMacSerial(macFile, *device, serial, mac, entry))
        return EXIT_BAD_INPUT;
    const wxString macText =
        wxString::Format("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    DeviceLine line = LineFor(*device);
    line.action = "set-mac-serial";
    line.settings = {{"mac", bxUtf8(macText)}, {"serial", serial}, {"entry", bxUtf8(entry)}};
    line.details = bxUtf8(wxString::Format(_("MAC %s, serial %u (entry %s)"), macText, serial, entry));
    if (m_Options.dryRun)
        return PrintPlan({line}, selection);

    // Taken before sending, so that the messages name the device as it was before its new
    // identity.
    const wxString who = device->DescribeForUser();
    bxMacSerialOutcome outcome = bxMacSerialOutcome::NoAnswer;
    // outcome is filled only when -1 comes back; any other value is the exit status.
    const int sent = SendMacSerial(device, mac, serial, who, outcome);
    if (sent >= 0)
        return sent;
    // The default covers NoAnswer, which is also the value outcome starts with.
    switch (outcome) {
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

// The option --mac-file goes before the path kept in the settings. Whichever is used must be
// readable, otherwise the command ends as bad input.
bool bxNfuSession::FindMacFile(wxString& macFile)
{
    macFile = FromUtf8(m_Options.macFile);
    if (macFile.empty()) {
        macFile = bxSettings::Open()->Read(bxSettings::MAC_FILE, wxString());
        if (macFile.empty()) {
            Error(_("no macaddress.txt file is known: give it with --mac-file"));
            return false;
        }
    }
    if (!wxFileName::IsFileReadable(macFile)) {
        Error(wxString::Format(_("the MAC address file %s cannot be read"), macFile));
        return false;
    }
    return true;
}

// Fails in two ways with different messages: Search cannot read the file, or ProposeMac finds
// nothing that fits. mac and entry are to be used only after true.
bool bxNfuSession::ProposeMacSerial(const wxString& macFile, const bxUpdateDevice& device, uint32_t serial,
                                    uint8_t mac[6], wxString& entry)
{
    bxMacAddressSearch found;
    if (!bxMacAddressFile(macFile).Search(device.GetPlatform(), serial, found)) {
        Error(wxString::Format(_("the MAC address file %s cannot be read"), macFile));
        return false;
    }
    if (!bxMacAddressFile::ProposeMac(found, serial, FromUtf8(m_Options.entry), mac, &entry)) {
        // With --entry given, a failure is put down to the entry's name; without it, to the serial
        // number lying outside what the file offers for this platform.
        if (!m_Options.entry.empty())
            Error(wxString::Format(_("%s has no generic entry named %s"), macFile, FromUtf8(m_Options.entry)));
        else
            Error(wxString::Format(_("%s has no MAC address for serial %u of platform 0x%04X (serial out of range)"),
                                   macFile, serial, unsigned(device.GetPlatform())));
        return false;
    }
    return true;
}

// The endpoint holds a pointer to a listener that lives on this stack frame, so each way out after
// SetListener has to reset it before returning. Returns -1 once the exchange has ended, with
// outcome filled, otherwise an exit status.
int bxNfuSession::SendMacSerial(bxUpdateDevice* device, const uint8_t mac[6], uint32_t serial, const wxString& who,
                                bxMacSerialOutcome& outcome)
{
    MacSerialListener listener;
    m_Endpoint->SetListener(&listener);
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
    // The wait is left to the endpoint, which reports the end through OnMacSerialEnded; no time in
    // milliseconds is set here, unlike for a screenshot.
    RunUntil([&] { return listener.ended; }, -1);
    m_Endpoint->SetListener(nullptr);
    m_Endpoint->ShowQueuedPrompts();
    // Asked before outcome is read: after an interruption the listener may still hold its initial
    // NoAnswer, which would pass for a silent device.
    if (Interrupted())
        return EXIT_INTERRUPTED;
    outcome = listener.outcome;
    return -1;
}

int bxNfuSession::Screenshot()
{
    const bxUpdateDevice* device = DeviceAt(m_Options.ip);
    if (!device) {
        Error(wxString::Format(_("no device answers from %s"), FromUtf8(m_Options.ip)));
        return EXIT_FAILED;
    }
    // RefuseConflicts takes pointers to non-const devices, hence the cast.
    if (RefuseConflicts({const_cast<bxUpdateDevice*>(device)}))
        return EXIT_FAILED;
    const wxString output = FromUtf8(m_Options.output);
    ScreenshotListener listener;
    // Set before the request goes out, so that a quick answer finds the listener in place.
    m_Endpoint->SetListener(&listener);
    m_Endpoint->Commands().RequestScreenshot(device->GetAddress());
    const bool received = RunUntil([&] { return listener.received; }, SCREENSHOT_WAIT_MS);
    // Reset before any of the returns below, because the listener is a local object. The picture
    // stays in it and is read from there.
    m_Endpoint->SetListener(nullptr);
    if (Interrupted())
        return EXIT_INTERRUPTED;
    m_Endpoint->ShowQueuedPrompts();
    if (!received) {
        Error(wxString::Format(_("%s did not send a screenshot"), device->DescribeForUser()));
        return EXIT_FAILED;
    }
    // The picture's raw bytes are all that goes to the output here; the confirmation is sent as a
    // message, and no JSON object follows even with JSON output. The stream is tested after the
    // flush, so that a write that failed late still gives EXIT_FAILED.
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
    // The JSON names the file as it was given on the command line, with the size of the picture in
    // bytes.
    if (Json())
        PrintJson({{"device", bxDeviceFacts(*device).ToJson()},
                   {"file", m_Options.output},
                   {"bytes", listener.bitmap.size()}});
    else
        Result(wxString::Format(_("screenshot of %s saved to %s"), device->DescribeForUser(), output));
    return EXIT_DONE;
}
