/*
 * Turns the endpoint's callbacks into progress output on one stream, as lasting lines, JSON events
 * or a block redrawn in place. Each running device has an entry in m_Running, keyed by its
 * address: the start callback makes it, phase and progress callbacks update it, and the end
 * callback removes it. Phase and progress for an address without an entry are ignored. In live
 * mode m_LinesShown says how many lines the cursor must go back over, so a lasting line first
 * clears the block and the caller then draws it again below.
 */
#include "cli/NfuProgress.h"

#include "common/endpoint/DeviceFacts.h"
#include "cli/TextTable.h"

#include <nlohmann/json.hpp>
#include <wx/intl.h>

namespace {

// "name (address)", fit for a terminal.
std::string Label(const bxUpdateRecord& result)
{
    return bxTextTable::Printable(bxUtf8(result.name + " (" + result.addressText + ")"));
}

// JSON readers get null for a text that is not known, so an empty string never has to be told
// apart from a real value.
nlohmann::ordered_json TextOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

bxNfuProgress::bxNfuProgress(FILE* stream, Mode mode, size_t deviceCount, std::function<int64_t()> clock,
                             std::function<int()> width)
    : m_Stream(stream), m_Mode(mode), m_DeviceCount(deviceCount), m_Clock(std::move(clock)), m_Width(std::move(width))
{
}

// An empty result means that the state is no phase to show, and OnPhase then ignores it. The last
// two states share their words, so going from one to the other gives no second line.
std::string bxNfuProgress::PhaseName(bxEndpointState state)
{
    switch (state) {
    case ST_CHECK_PLATFORM:
        return bxUtf8(_("checking the platform"));
    case ST_CONNECTING:
        return bxUtf8(_("connecting"));
    case ST_CONNECTED:
        return bxUtf8(_("waiting before the erase"));
    case ST_ERASING:
        return bxUtf8(_("erasing"));
    case ST_WRITING:
        return bxUtf8(_("writing"));
    case ST_DISCONNECTING:
        return bxUtf8(_("finishing"));
    case ST_FINISHED:
    case ST_WAITING_FOR_SETTINGS:
        return bxUtf8(_("restarting"));
    default:
        return std::string();
    }
}

// Has to cover the same states as PhaseName. These codes are not translated, which lets the other
// methods compare a device's code with "writing" in any language.
std::string bxNfuProgress::PhaseCode(bxEndpointState state)
{
    switch (state) {
    case ST_CHECK_PLATFORM:
        return "checking-platform";
    case ST_CONNECTING:
        return "connecting";
    case ST_CONNECTED:
        return "waiting-before-erase";
    case ST_ERASING:
        return "erasing";
    case ST_WRITING:
        return "writing";
    case ST_DISCONNECTING:
        return "finishing";
    case ST_FINISHED:
    case ST_WAITING_FOR_SETTINGS:
        return "restarting";
    default:
        return std::string();
    }
}

unsigned bxNfuProgress::Percent(const Device& device) const
{
    // The product is taken in 64 bits: 50,000,000 bytes times 100 would overflow 32 bits. The
    // division rounds down, so 2 of 3 bytes give 66, and 100 appears only when all is written. A
    // size of 0, before the first progress, gives 0.
    return device.size > 0 ? unsigned(uint64_t(device.written) * 100 / device.size) : 0;
}

void bxNfuProgress::Event(const Device& device, const std::string& phase, const bxUpdateRecord* ended)
{
    // The seconds count from the device's start, not from the start of the write. Raw names are
    // used here instead of the label, since the JSON writer escapes control characters itself.
    nlohmann::ordered_json event = {{"device", device.address},
                                    {"name", device.name},
                                    {"mac", TextOrNull(device.mac)},
                                    {"phase", phase},
                                    {"percent", Percent(device)},
                                    {"bytes", device.written},
                                    {"seconds", double(m_Clock() - device.startMs) / 1000.0}};
    if (ended) {
        event["result"] = bxUpdateOutcomeCode(ended->outcome);
        event["message"] = TextOrNull(bxUtf8(ended->message));
    }
    // An indent of -1 keeps the object on one line, as one event per line requires. The replace
    // handler matters for names sent by devices: with the default one, invalid UTF-8 would throw.
    std::fprintf(m_Stream, "%s\n", event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(m_Stream);
}

void bxNfuProgress::OnDeviceStarted(const bxUpdateRecord& result)
{
    Device device;
    device.label = Label(result);
    device.address = bxUtf8(result.addressText);
    device.name = bxUtf8(result.name);
    device.mac = bxUtf8(result.macText);
    device.startMs = m_Clock();
    // A device that starts again at the same address replaces its old entry, so its percentage,
    // phase and write start begin anew.
    Device& shown = m_Running[result.address] = device;
    if (m_Mode == Mode::Json)
        return Event(shown, "started");
    if (m_Mode == Mode::Plain)
        Line(device.label + ": " + bxUtf8(_("update begins")));
    Redraw();
}

// The step to 100% has to come before the new phase is stored, because OnProgress reports only
// while the code is still "writing". With 90000 of 100000 bytes told, the disconnecting state
// first gives a "writing" report at 100%, then the "finishing" one.
void bxNfuProgress::OnPhase(uint32_t address, bxEndpointState state)
{
    auto found = m_Running.find(address);
    if (found == m_Running.end())
        return;
    Device& device = found->second;
    const std::string phase = PhaseName(state);
    if (phase.empty() || phase == device.phase)
        return;
    // The write ended: the last acknowledgement is told after the phase
    // that follows it, so the whole image is told written first.
    if (device.code == "writing" && state == ST_DISCONNECTING && device.size > 0 && device.written < device.size)
        OnProgress(address, device.size, device.size);
    device.phase = phase;
    device.code = PhaseCode(state);
    // Set once per device, so the speed leaves out the connecting and erasing time. A later return
    // to the writing phase keeps the first start.
    if (state == ST_WRITING && device.writeStartMs < 0)
        device.writeStartMs = m_Clock();
    if (m_Mode == Mode::Json)
        return Event(device, device.code);
    if (m_Mode == Mode::Plain)
        Line(device.label + ": " + phase);
    Redraw();
}

void bxNfuProgress::OnProgress(uint32_t address, uint32_t written, uint32_t size)
{
    auto found = m_Running.find(address);
    if (found == m_Running.end())
        return;
    Device& device = found->second;
    device.written = written;
    device.size = size;
    switch (m_Mode) {
    case Mode::Json:
        // shownPercent starts at -1, so 0% is reported too. After that, blocks that leave the
        // whole percentage unchanged give no event.
        if (device.code == "writing" && int(Percent(device)) != device.shownPercent) {
            device.shownPercent = int(Percent(device));
            Event(device, device.code);
        }
        break;
    case Mode::Plain:
        // A long write shows that it goes on: every tenth.
        if (device.code == "writing" && Percent(device) >= 10 && int(Percent(device) / 10) > device.shownPercent) {
            device.shownPercent = int(Percent(device) / 10);
            Line(device.label + ": " + device.phase + " " + std::to_string(device.shownPercent * 10) + "%");
        }
        break;
    case Mode::Live:
        // Every acknowledged block would redraw: a few times a second is enough.
        if (m_Clock() - m_LastDrawMs >= REDRAW_INTERVAL_MS)
            Redraw();
        break;
    }
}

// The entry is copied and erased before anything is drawn, so the redrawn block no longer holds
// this device. A device that ends without having started gets its texts from the record and counts
// its seconds from now.
void bxNfuProgress::OnDeviceEnded(const bxUpdateRecord& result)
{
    auto found = m_Running.find(result.address);
    Device device;
    if (found != m_Running.end()) {
        device = found->second;
        m_Running.erase(found);
    } else {
        device.label = Label(result);
        device.address = bxUtf8(result.addressText);
        device.name = bxUtf8(result.name);
        device.mac = bxUtf8(result.macText);
        device.startMs = m_Clock();
    }
    ++m_Ended;
    if (m_Mode == Mode::Json)
        return Event(device, "ended", &result);
    std::string text = device.label + ": " + bxUpdateOutcomeCode(result.outcome);
    if (!result.message.empty())
        text += " (" + bxTextTable::Printable(bxUtf8(result.message)) + ")";
    Line(text);
    Redraw();
}

void bxNfuProgress::OnRunEnded(const std::vector<bxUpdateRecord>&)
{
    // The block, with its unfinished total line, is replaced by a total that ends in a newline, so
    // whatever is printed next starts on a fresh line.
    m_Running.clear();
    ClearBlock();
    if (m_Mode == Mode::Live)
        std::fprintf(m_Stream, "%s\n", Fit(bxUtf8(_("devices done:")) + " " + std::to_string(m_Ended) + "/" +
                                           std::to_string(m_DeviceCount))
                                           .c_str());
    std::fflush(m_Stream);
}

// With 51200 of 204800 bytes written in 2 s, the rate is 25600 bytes per second: the line shows
// 25%, 25.0 KiB/s and 6 s left.
std::string bxNfuProgress::Describe(const Device& device) const
{
    // The device, what it does, and how fast: on a narrow terminal the speed
    // goes first, then the device's label is shortened; what it does stays.
    std::string status = "  " + device.phase;
    std::string figures;
    if (device.code == "writing" && device.size > 0) {
        char text[128];
        std::snprintf(text, sizeof text, " %3u%%", Percent(device));
        status += text;
        const double seconds = device.writeStartMs >= 0 ? double(m_Clock() - device.writeStartMs) / 1000.0 : 0;
        // In the first 50 ms the rate would be a wild guess or a division by zero, so no speed is
        // shown.
        const double rate = seconds > 0.05 ? device.written / seconds : 0;
        if (rate > 0) {
            const double left = (device.size - device.written) / rate;
            std::snprintf(text, sizeof text, "  %.1f KiB/s  %.0f s left", rate / 1024, left);
            figures = text;
        }
    }
    const size_t room = Room();
    const std::string whole = device.label + status + figures;
    if (room == 0 || bxTextTable::Width(whole) <= room)
        return whole;
    const size_t statusWidth = bxTextTable::Width(status);
    if (bxTextTable::Width(device.label) + statusWidth <= room)
        return device.label + status;
    constexpr size_t SHORTEST_LABEL = 8;  // "Dimme..."
    // The 3 is the width of the dots. With room for 40 columns and a status of 20, the label is
    // cut to 17, and 17 + 3 + 20 fills the room exactly. Below 8 columns for the label, the whole
    // line is cut at its end instead.
    if (statusWidth + SHORTEST_LABEL <= room)
        return bxTextTable::Cut(device.label, room - statusWidth - 3) + "..." + status;
    return bxTextTable::Cut(device.label + status, room);
}

size_t bxNfuProgress::Room() const
{
    const int width = m_Width ? m_Width() : 0;
    // One column short of the edge: a terminal that wraps at its last
    // column would move the cursor to a line that the redraw does not know.
    return width > 1 ? size_t(width - 1) : 0;
}

std::string bxNfuProgress::Fit(const std::string& text) const
{
    const size_t room = Room();
    return room == 0 ? text : bxTextTable::Cut(text, room);
}

void bxNfuProgress::ClearBlock()
{
    if (m_Mode != Mode::Live || m_LinesShown == 0)
        return;
    // Back to the first live line (the cursor stays at the end of the last)
    // and clear everything below.
    std::fputc('\r', m_Stream);
    // Two running devices make three lines, so the cursor goes up two. With one line the sequence
    // is left out, since terminals take a count of 0 as 1 and would go up into the lasting text.
    if (m_LinesShown > 1)
        std::fprintf(m_Stream, "\033[%zuA", m_LinesShown - 1);
    std::fputs("\033[J", m_Stream);
    m_LinesShown = 0;
}

void bxNfuProgress::Line(const std::string& text)
{
    ClearBlock();
    std::fprintf(m_Stream, "%s\n", text.c_str());
    std::fflush(m_Stream);
}

void bxNfuProgress::Redraw()
{
    if (m_Mode != Mode::Live)
        return;
    ClearBlock();
    for (const auto& entry : m_Running)
        std::fprintf(m_Stream, "%s\n", Describe(entry.second).c_str());
    // No newline follows the total, so the cursor stays on the last line. ClearBlock relies on
    // this when it goes up one line less than m_LinesShown.
    std::fprintf(m_Stream, "%s",
                 Fit(bxUtf8(_("devices done:")) + " " + std::to_string(m_Ended) + "/" + std::to_string(m_DeviceCount))
                     .c_str());
    std::fflush(m_Stream);
    m_LinesShown = m_Running.size() + 1;
    // Stored at each redraw, also those for a phase or a device's end, so OnProgress waits a full
    // interval after any of them.
    m_LastDrawMs = m_Clock();
}
