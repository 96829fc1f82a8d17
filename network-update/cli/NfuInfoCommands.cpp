// bxNfuSession's commands that change nothing on the devices: interfaces,
// image, scan (the device list) and journal; with the loading of --file and
// the journal's path, which flash uses too.
#include "cli/NfuSession.h"

#include "Network/UsableInterfaces.h"
#include "cli/FlashSummary.h"
#include "cli/NfuEndpoint.h"
#include "cli/NfuSessionSupport.h"
#include "cli/TextTable.h"
#include "common/endpoint/DeviceFacts.h"
#include "common/endpoint/UpdateDevice.h"
#include "common/firmware/FirmwareFile.h"
#include "common/protocol/UpdateProtocol.h"
#include "common/support/UpdateJournal.h"
#include "common/support/UpdateReport.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace bxNfuSessionSupport;

namespace {

// Nothing says which of the three kinds the text is, so it is held against each of the record's
// texts in turn. The whole text must match. The MAC address may differ in upper and lower case;
// the serial number and the address must be written as the record has them.
bool IsOfDevice(const bxUpdateRecord& record, const std::string& device)
{
    const wxString wanted = FromUtf8(device);
    return record.macText.CmpNoCase(wanted) == 0 || record.serialText == wanted || record.addressText == wanted;
}

// The entries of the journal that --since and --device let through, in the
// journal's order.
std::vector<const bxUpdateJournal::Entry*> ShownEntries(const std::vector<bxUpdateJournal::Entry>& entries,
                                                        const bxNfuOptions& options)
{
    int64_t since = 0;
    // When `since` is not given, fromDate stays false and the 0 above is not used. For the journal
    // command, CheckCombinations has already refused a date that bxParseUtc cannot read.
    const bool fromDate = !options.since.empty() && bxParseUtc(options.since, since);
    std::vector<const bxUpdateJournal::Entry*> shown;
    for (const bxUpdateJournal::Entry& entry : entries) {
        // A negative startedMs counts as no start time, and the end stands in for it. With
        // startedMs -1, endedMs 5000 and since 4000 the record is kept. A record exactly at
        // `since` is kept too.
        const int64_t when = entry.record.startedMs >= 0 ? entry.record.startedMs : entry.record.endedMs;
        if (fromDate && when < since)
            continue;
        // The check for an empty text comes first: IsOfDevice would otherwise match an empty
        // device with records that merely lack a serial number or an address.
        if (!options.device.empty() && !IsOfDevice(entry.record, options.device))
            continue;
        // These are pointers into the caller's vector, so `entries` must stay alive and unchanged
        // until the output is written. PrintJournal holds it to its end.
        shown.push_back(&entry);
    }
    return shown;
}

nlohmann::ordered_json JournalJson(const std::vector<const bxUpdateJournal::Entry*>& shown)
{
    // Made an array explicitly, so that no entries give [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const bxUpdateJournal::Entry* entry : shown) {
        nlohmann::ordered_json json = bxUpdateRecordToJson(entry->record);
        // ordered_json keeps the order of insertion, so these keys follow the ones the record
        // brings.
        json["host"] = entry->host;
        json["user"] = entry->user;
        json["program"] = entry->program;
        list.push_back(json);
    }
    return list;
}

// The entries as a table: the report's CSV columns with the computer's, or
// the columns for a person.
bxTextTable JournalTable(const std::vector<const bxUpdateJournal::Entry*>& shown, bool csv)
{
    std::vector<std::string> header;
    if (csv) {
        // The three added columns stand last, in the same order as the fields appended to each row
        // below; change both together.
        header = bxUpdateRecordCsvHeader();
        header.insert(header.end(), {"host", "user", "program"});
    } else {
        // Nine translated titles; the cells given to AddRow below must keep their number and
        // order.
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
    return table;
}

}  // namespace

// --- interfaces, image, scan ---

int bxNfuSession::ListInterfaces()
{
    bxUsableInterfaces interfaces;
    // Fills the list that the loop below walks through.
    interfaces.Refresh();
    bxTextTable table({bxUtf8(_("Interface")), bxUtf8(_("Address")), bxUtf8(_("Mask")), bxUtf8(_("Broadcast"))});
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t i = 0; i < interfaces.GetCount(); ++i) {
        const bxUsableInterface& usable = interfaces.Get(i);
        if (!bxUsableInterfaces::CanReachDevices(usable.address))
            continue;  // the endpoint would not use it
        // The four texts are made once and feed both the JSON object and the table row, so the two
        // outputs cannot differ. Only one of them is printed.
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

// Returns -1 when `image` is loaded and the command may go on, else the exit status, with the
// reason already reported. Callers therefore test for a status of 0 or more.
int bxNfuSession::LoadImage(bxFirmwareImage& image)
{
    const wxString path = FromUtf8(m_Options.file);
    bxFirmwareFile::Error error;
    {
        // Silences wxWidgets' logging only as long as the object lives; the braces end that right
        // after the load, before the messages below.
        wxLogNull quiet;  // nfu says it in its own words
        error = bxFirmwareFile::Load(path, image);
    }
    // Only None returns from inside the switch. The other cases report their reason and leave with
    // the one exit status below it.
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
    // Four bytes are read from here. Printed as two digits each with spaces between, they take 11
    // characters and the final zero, which fits into word[16].
    const uint8_t* erase = image.EraseWord();
    char word[16];
    std::snprintf(word, sizeof word, "%02X %02X %02X %02X", erase[0], erase[1], erase[2], erase[3]);
    char platform[16];
    // Padded to four digits: 0x12 is shown as 0x0012. Only the text output uses this form; the
    // JSON carries the platform as a number.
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
    // Sorted before the facts are made, so that `facts`, and with it the JSON, CSV and table
    // output, keeps the address order without sorting again.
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
    // Header and rows both run over the keys from 0 to KEY_COUNT - 1, which keeps titles and cells
    // in line. CSV names its columns by the keys themselves, the table by their titles.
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
    // The status is asked for after printing: an incomplete scan still shows its list, and only
    // the exit status tells of the gap.
    return ScanStatus();
}

// A target that could not be asked was named already; the list holds what
// the others found, but it is not the whole answer.
int bxNfuSession::ScanStatus() const
{
    // Uses m_Endpoint without a check, so it belongs after the scan; ListDevices calls it only
    // once SelectTargets has returned.
    return m_Endpoint->Discovery().GetUnsentTargets().empty() ? EXIT_DONE : EXIT_FAILED;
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
    // The default path can be empty, which PrintJournal checks for. An empty --journal does not
    // get here as a choice of the default: bxParseNfuOptions refuses it.
    return m_Options.journal.empty() ? bxUpdateJournal::DefaultPath() : m_Options.journal;
}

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
    // A failed read ends the command with its error. Notes come with a read that succeeded: they
    // are passed on below and leave the exit status alone.
    if (!bxUpdateJournal::Read(path, entries, notes, error)) {
        Error(FromUtf8(error));
        return EXIT_FAILED;
    }
    for (const std::string& note : notes)
        Say(FromUtf8(note));
    // Filtered once, ahead of the choice of format, so that all three formats show the same
    // entries.
    const std::vector<const bxUpdateJournal::Entry*> shown = ShownEntries(entries, m_Options);

    if (m_Options.format == "json") {
        PrintJson(JournalJson(shown));
        return EXIT_DONE;
    }
    const bool csv = m_Options.format == "csv";
    const bxTextTable table = JournalTable(shown, csv);
    if (csv)
        table.PrintCsv(m_Out);
    else
        table.PrintAligned(m_Out);
    return EXIT_DONE;
}
