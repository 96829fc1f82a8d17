// One run of nfu: the endpoint, the device pool and the console event loop,
// and the commands over them. Results go to `out` (standard output),
// progress and messages to standard error.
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
class bxNfuEndpoint;
class bxUpdateDevice;
class wxEventLoopBase;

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

    int ListInterfaces();
    // Loads --file; -1 when it is an image, else the exit status (its
    // fault told).
    int LoadImage(bxFirmwareImage& image);
    int DescribeImage();
    int ListDevices();
    int Flash();
    int Identify();
    int SetIp();
    int SetMacSerial();
    int Screenshot();
    int PrintJournal();
    // The journal file: --journal, else the user's.
    std::string JournalPath() const;

    // Opens the endpoint, binds the chosen interface and scans; -1 when all
    // went well, else the exit status.
    int Prepare();
    // The sweep of the scan targets on standard error: one line rewritten
    // on a terminal, a line every two seconds otherwise.
    void ShowSweepProgress(bool live) const;
    int ScanStatus() const;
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
    // False (with the message) when fewer devices are targeted than --expect.
    bool EnoughTargets(const Selection& selection) const;
    // Selects exactly these devices in the pool.
    void Select(const std::vector<bxUpdateDevice*>& devices);
    // The pool in address order, so that a run takes the devices in that order.
    void OrderPoolByAddress();
    bxUpdateDevice* DeviceAt(const std::string& address) const;
    // The user's text for a device that two devices answer for, or empty.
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

    const bxNfuOptions& m_Options;
    std::ostream& m_Out;
    bxNfuUserInterface m_Ui;
    std::unique_ptr<wxEventLoopBase> m_Loop;
    bxPool m_Pool;
    std::unique_ptr<bxNfuEndpoint> m_Endpoint;
};
