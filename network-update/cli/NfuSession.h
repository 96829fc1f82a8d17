// One run of nfu: the endpoint, the device pool and the console event loop,
// and the commands over them. Results go to `out` (standard output),
// progress and messages to standard error. The definitions are in a file
// for each concern, named in the sections of the private part below.
#pragma once

#include "Object/Pool.h"
#include "cli/NfuOptions.h"
#include "cli/NfuUserInterface.h"

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class bxFirmwareImage;
struct bxFlashSummary;
class bxNfuEndpoint;
class bxUpdateDevice;
class wxEventLoopBase;
enum class bxMacSerialOutcome;

class bxNfuSession {
public:
    enum ExitStatus { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_BAD_INPUT = 2, EXIT_INTERRUPTED = 130 };

    bxNfuSession(const bxNfuOptions& options, std::ostream& out);
    ~bxNfuSession();
    bxNfuSession(const bxNfuSession&) = delete;
    bxNfuSession& operator=(const bxNfuSession&) = delete;

    // Runs the command; returns the exit status.
    int Run();

    // Asks the running command to stop at once (Ctrl+C). Async-signal-safe.
    static void RequestStop();

private:
    // The devices the targets name, and the exact targets no device answers for.
    struct Selection {
        std::vector<bxUpdateDevice*> devices;
        std::vector<bxNfuTarget> notFound;
    };
    // What a command would do to a device (--dry-run), or what became of it.
    struct DeviceLine {
        nlohmann::ordered_json facts;  // the scan's keys, as the device was found
        std::string label;             // "name (address)"
        std::string action;            // dry run: update, skip, identify, set-ip, set-mac-serial
        std::string result;            // done, failed, not-found
        std::string reason;            // dry run: current, not-suitable, or a text
        std::string message;
        nlohmann::ordered_json settings;  // "new": what the device gets, or null
        std::string details;              // the table's words for the settings
    };

    // --- NfuSession.cpp: opening, scan, targets, plans and results, output ---

    // Opens the endpoint, binds the chosen interface and scans; -1 when all
    // went well, else the exit status.
    int Prepare();
    // The sweep of the scan targets on standard error: one line rewritten
    // on a terminal, a line every two seconds otherwise.
    void ShowSweepProgress(bool live) const;
    bool Scan();
    // After a scan: false (the one error said) when nothing could be sent
    // because no route leads anywhere.
    bool ScanWasSent();
    // Runs the event loop until `done` holds, the time is up (negative:
    // never) or the user stops nfu; returns whether `done` holds.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    void RunFor(int milliseconds) { RunUntil(nullptr, milliseconds); }
    bool Interrupted() const;

    std::vector<bxUpdateDevice*> Devices() const;
    // The devices the targets name: the exact targets in the order given
    // (--ip, then --mac, then --serial), else every device in address
    // order; --filter narrows them. Each exact target no device answers for
    // is named on standard error.
    Selection SelectTargets();
    // The devices the exact targets name, in the order given; each exact
    // target no device answers for goes to `notFound`.
    std::vector<bxUpdateDevice*> ExactTargets(std::vector<bxNfuTarget>& notFound) const;
    // False (with the message) when fewer devices are targeted than --expect.
    bool EnoughTargets(const Selection& selection) const;
    // Selects exactly these devices in the pool.
    void Select(const std::vector<bxUpdateDevice*>& devices);
    // The pool in address order, so that a run takes the devices in that order.
    void OrderPoolByAddress();
    bxUpdateDevice* DeviceAt(const std::string& address) const;
    // True, after naming it, when two devices answer from the address of one of these.
    bool RefuseConflicts(const std::vector<bxUpdateDevice*>& devices);

    bool Json() const { return m_Options.format == "json"; }
    void PrintJson(const nlohmann::ordered_json& json) const;
    DeviceLine LineFor(const bxUpdateDevice& device) const;
    static DeviceLine LineFor(const bxNfuTarget& missing);
    // The plan of a dry run on standard output; the exit status.
    int PrintPlan(const std::vector<DeviceLine>& plan, const Selection& selection,
                  const nlohmann::ordered_json& image = nullptr);
    // The results of identify, set-ip and set-mac-serial as JSON (with
    // --format json); the exit status (done when every line is done).
    int FinishResults(const std::vector<DeviceLine>& lines);

    // An error: always on standard error.
    void Error(const wxString& text) const;
    // A message: on standard error unless --quiet.
    void Say(const wxString& text) const;
    // A line of the results on standard output. Device names in all three
    // come as the devices sent them: control characters are shown as '?'.
    void Result(const wxString& text) const;

    // --- NfuInfoCommands.cpp: interfaces, image, scan, journal ---

    int ListInterfaces();
    // Loads --file; -1 when it is an image, else the exit status (its
    // fault told).
    int LoadImage(bxFirmwareImage& image);
    int DescribeImage();
    int ListDevices();
    int ScanStatus() const;
    int PrintJournal();
    // The journal file: --journal, else the user's.
    std::string JournalPath() const;

    // --- NfuFlashCommand.cpp: flash, its dry run, its report ---

    int Flash();
    // The dry run's plan for the targets; the exit status.
    int PlanFlash(const bxFirmwareImage& image, const Selection& selection);
    // Updates the targets (not empty), the journal written as it goes;
    // their results go to the summary. -1 when the run went (stopped or
    // not), else the exit status (the run could not start).
    int UpdateTargets(const bxFirmwareImage& image, const std::vector<bxUpdateDevice*>& targets,
                      bxFlashSummary& summary);
    // The summary on standard output (or the report there) and in the
    // report file; the exit status.
    int FinishFlash(const bxFlashSummary& summary, bool reportFile, bool noTargets);

    // --- NfuDeviceCommands.cpp: identify, set-ip, set-mac-serial, screenshot ---

    // A target of set-ip: who it is, to find it again after the change.
    struct IpChange;

    int Identify();
    int SetIp();
    // set-ip when no device is targeted: the exit status.
    int SetIpWithoutTargets(const Selection& selection);
    // False (the refusal said) when the new configuration is not sent.
    bool IpChangeAllowed(const std::vector<const bxUpdateDevice*>& plan, uint32_t first, uint32_t mask,
                         uint32_t gateway);
    // What each device of the plan gets, in the order of the plan.
    std::vector<IpChange> PlanIpChanges(const std::vector<const bxUpdateDevice*>& plan, uint32_t first,
                                        uint32_t mask, uint32_t gateway) const;
    // Tells what each device will get and sends the new configuration; -1
    // when it went out, else the exit status.
    int SendIpChanges(const std::vector<const bxUpdateDevice*>& plan, const std::vector<IpChange>& changes,
                      uint32_t first, uint32_t mask, uint32_t gateway);
    // After the rescan: where each device answers now; the exit status.
    int ReportIpChanges(std::vector<IpChange>& changes, const Selection& selection);
    int SetMacSerial();
    // --mac-file, else the one the settings know; false (the fault said)
    // when there is none or it cannot be read.
    bool FindMacFile(wxString& macFile);
    // The MAC address (and its entry) macaddress.txt gives the device for
    // `serial`; false (the fault said) when it gives none.
    bool ProposeMacSerial(const wxString& macFile, const bxUpdateDevice& device, uint32_t serial, uint8_t mac[6],
                          wxString& entry);
    // Sends the MAC address and serial number and waits for the device's
    // answer; -1 when it came (in `outcome`), else the exit status.
    int SendMacSerial(bxUpdateDevice* device, const uint8_t mac[6], uint32_t serial, const wxString& who,
                      bxMacSerialOutcome& outcome);
    int Screenshot();

    const bxNfuOptions& m_Options;
    std::ostream& m_Out;
    bxNfuUserInterface m_Ui;
    std::unique_ptr<wxEventLoopBase> m_Loop;
    bxPool m_Pool;
    std::unique_ptr<bxNfuEndpoint> m_Endpoint;
};
