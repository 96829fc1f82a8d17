// The update journal: one line of JSON (the update record, with the computer,
// the user and the program that wrote it) per device and update, appended by
// the window and by nfu alike to one file per user:
//   $XDG_STATE_HOME/network-firmware-update/journal.jsonl (~/.local/state/...),
//   %LOCALAPPDATA%\Network Firmware Update\journal.jsonl on Windows.
// A line is written whole under a file lock and flushed to the disk as soon as
// the device's result is known, by a thread of its own, so that a slow disk
// never holds up the transfers. A journal that cannot be written costs the
// update nothing: the front end is told once (TakeFailure).
#pragma once

#include "common/support/UpdateRecord.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class bxUpdateJournal {
public:
    // A record as the journal holds it.
    struct Entry {
        bxUpdateRecord record;
        std::string host;
        std::string user;
        std::string program;  // "nfu 1.5"
    };

    // `program`: the writing program's name and version.
    bxUpdateJournal(std::string path, std::string program);
    // Writes what is queued, then ends its thread.
    ~bxUpdateJournal();
    bxUpdateJournal(const bxUpdateJournal&) = delete;
    bxUpdateJournal& operator=(const bxUpdateJournal&) = delete;

    // The journal of the user running the program; empty when the user has
    // no folder for it.
    static std::string DefaultPath();
    const std::string& GetPath() const { return m_Path; }

    // Queues the record; it is on the disk shortly after.
    void Append(const bxUpdateRecord& record);
    // Waits until every record appended so far has been written, or has failed.
    void Flush();
    // "the update journal /home/x/.local/state/.../journal.jsonl cannot be
    // written: Permission denied" for the first failure, once; else empty.
    std::string TakeFailure();

    // The line the journal holds for a record, with its newline.
    static std::string LineOf(const bxUpdateRecord& record, const std::string& host, const std::string& user,
                              const std::string& program);
    // Every whole line of the journal that holds a record, oldest first. A
    // line that does not (the last one cut when the computer lost power)
    // is skipped with a note. False with the reason when the file cannot be
    // read at all; a journal that does not exist yet is empty.
    static bool Read(const std::string& path, std::vector<Entry>& entries, std::vector<std::string>& notes,
                     std::string& error);

private:
    void Write();

    std::string m_Path;
    std::string m_Program;
    std::string m_Host;
    std::string m_User;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<std::string> m_Queue;
    size_t m_Busy = 0;  // lines taken by the writer and not yet written
    bool m_Stopping = false;
    bool m_Failed = false;
    std::string m_FailureReason;  // the system's words
    bool m_FailureTaken = false;
    std::thread m_Writer;
};
