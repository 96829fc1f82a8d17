/*
 * Appends update records as JSON lines to a file from a background thread, and reads such a file
 * back. Append builds the line and queues it, Write takes lines off the queue one by one, and
 * Flush waits until none is queued or in work. Queue, counters and failure state are shared under
 * m_Mutex, with one condition variable for both directions. Read is independent of the thread and
 * works on any path.
 */
#include "common/support/UpdateJournal.h"

#include "common/support/JournalFile.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string TextField(const nlohmann::json& json, const char* key)
{
    const auto field = json.find(key);
    return field != json.end() && field->is_string() ? field->get<std::string>() : std::string();
}

}  // namespace

bxUpdateJournal::bxUpdateJournal(std::string path, std::string program)
    : m_Path(std::move(path)), m_Program(std::move(program)), m_Host(bxHostName()), m_User(bxUserName())
{
    // Started in the body, when all members the thread uses exist.
    m_Writer = std::thread([this] { Write(); });
}

bxUpdateJournal::~bxUpdateJournal()
{
    {
        // The flag only ends the thread once the queue is empty, because Write looks at the queue
        // after waking; lines already queued are still written before join returns.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Writer.join();
}

std::string bxUpdateJournal::DefaultPath()
{
    const std::string folder = bxStateFolder();
    if (folder.empty())
        return std::string();
#ifdef _WIN32
    return folder + "\\Network Firmware Update\\journal.jsonl";
#else
    return folder + "/network-firmware-update/journal.jsonl";
#endif
}

void bxUpdateJournal::Append(const bxUpdateRecord& record)
{
    const std::string line = LineOf(record, m_Host, m_User, m_Program);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Queue.push_back(line);
    }
    // Writer and Flush callers wait on the same condition variable: waking just one could reach a
    // Flush and leave the writer asleep.
    m_Changed.notify_all();
}

void bxUpdateJournal::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The queue alone is not enough: the writer removes a line before writing it, and m_Busy
    // covers that gap.
    m_Changed.wait(lock, [this] { return m_Queue.empty() && m_Busy == 0; });
}

std::string bxUpdateJournal::TakeFailure()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An empty path shows up here only after a record was appended, since the failure is set by
    // the writer.
    if (!m_Failed || m_FailureTaken)
        return std::string();
    m_FailureTaken = true;
    if (m_Path.empty())
        return bxUtf8(_("the update journal has no folder: neither XDG_STATE_HOME nor HOME is set"));
    return bxUtf8(wxString::Format(_("the update journal %s cannot be written: %s"), wxString::FromUTF8(m_Path.c_str()),
                                   wxString::FromUTF8(m_FailureReason.c_str())));
}

void bxUpdateJournal::Write()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Changed.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
        if (m_Queue.empty())
            return;  // stopping, and all is written
        const std::string line = m_Queue.front();
        m_Queue.pop_front();
        ++m_Busy;
        // The file is written without the mutex, so Append never waits for the disk.
        lock.unlock();
        std::string error;
        const bool written = !m_Path.empty() && bxAppendWholeLine(m_Path, line, error);
        lock.lock();
        --m_Busy;
        // Only the first failure is kept; later lines are still tried.
        if (!written && !m_Failed) {
            m_Failed = true;
            m_FailureReason = error;
        }
        m_Changed.notify_all();
    }
}

std::string bxUpdateJournal::LineOf(const bxUpdateRecord& record, const std::string& host, const std::string& user,
                                    const std::string& program)
{
    // Dumped without indentation and with line breaks in texts escaped, a record takes exactly one
    // line, which Read depends on.
    nlohmann::ordered_json json = bxUpdateRecordToJson(record);
    json["host"] = host;
    json["user"] = user;
    json["program"] = program;
    // Texts from devices are not always valid UTF-8: they are replaced, not refused.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool bxUpdateJournal::Read(const std::string& path, std::vector<Entry>& entries, std::vector<std::string>& notes,
                           std::string& error)
{
    // Cleared so that an older error is not taken for the reason this file did not open.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (errno == ENOENT)
            return true;  // never written yet: empty
        error = path + " cannot be read: " + std::strerror(errno ? errno : EIO);
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const bool whole = end != std::string::npos;
        const std::string line = text.substr(start, whole ? end - start : std::string::npos);
        start = whole ? end + 1 : text.size();
        ++number;
        if (line.empty())
            continue;
        // Parsing without exceptions: a bad line comes back as discarded and costs only itself.
        const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
        Entry entry;
        std::string why;
        // A last line without its newline is dropped only if it does not parse; a complete record
        // there still counts.
        if (!whole && json.is_discarded()) {
            notes.push_back("line " + std::to_string(number) + " of " + path +
                            " is cut off (the program was stopped while writing it): skipped");
            continue;
        }
        if (json.is_discarded() || !bxUpdateRecordFromJson(json, entry.record, &why)) {
            notes.push_back("line " + std::to_string(number) + " of " + path + " holds no update record" +
                            (why.empty() ? std::string() : " (" + why + ")") + ": skipped");
            continue;
        }
        entry.host = TextField(json, "host");
        entry.user = TextField(json, "user");
        entry.program = TextField(json, "program");
        entries.push_back(std::move(entry));
    }
    return true;
}
