// One run of nfu: the endpoint, the device pool and the console event loop,
// and the commands over them. Results go to `out` (standard output),
// progress and messages to standard error.
#pragma once

#include "Object/Pool.h"
#include "cli/NfuOptions.h"
#include "cli/NfuUserInterface.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class bxFirmwareImage;
class bxUpdateDevice;
class bxUpdateSocket;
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
    // Runs the event loop until `done` holds, the time is up (negative:
    // never) or the user stops nfu; returns whether `done` holds.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs);
    void RunFor(int milliseconds) { RunUntil(nullptr, milliseconds); }
    bool Interrupted() const;

    std::vector<bxUpdateDevice*> Devices() const;
    // The devices the targets name, in pool order; addresses that no device
    // answers from go to `notFound`.
    std::vector<bxUpdateDevice*> SelectTargets(std::vector<std::string>& notFound);
    // Selects exactly these devices in the pool.
    void Select(const std::vector<bxUpdateDevice*>& devices);
    bxUpdateDevice* DeviceAt(const std::string& address) const;
    // The user's text for a device that two devices answer for, or empty.
    bool RefuseConflicts(const std::vector<bxUpdateDevice*>& devices);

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
    std::unique_ptr<bxUpdateSocket> m_Endpoint;
};
