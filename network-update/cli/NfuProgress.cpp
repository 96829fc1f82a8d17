#include "cli/NfuProgress.h"

#include "common/endpoint/DeviceFacts.h"
#include "cli/TextTable.h"

#include <wx/intl.h>

namespace {

// "name (address)", fit for a terminal.
std::string Label(const bxUpdateRecord& result)
{
    return bxTextTable::Printable(bxUtf8(result.name + " (" + result.addressText + ")"));
}

}  // namespace

bxNfuProgress::bxNfuProgress(FILE* stream, bool live, size_t deviceCount, std::function<int64_t()> clock)
    : m_Stream(stream), m_Live(live), m_DeviceCount(deviceCount), m_Clock(std::move(clock))
{
}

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

void bxNfuProgress::OnDeviceStarted(const bxUpdateRecord& result)
{
    Device device;
    device.label = Label(result);
    m_Running[result.address] = device;
    if (!m_Live)
        Line(device.label + ": " + bxUtf8(_("update begins")));
    Redraw();
}

void bxNfuProgress::OnPhase(uint32_t address, bxEndpointState state)
{
    auto found = m_Running.find(address);
    if (found == m_Running.end())
        return;
    Device& device = found->second;
    const std::string phase = PhaseName(state);
    if (phase.empty() || phase == device.phase)
        return;
    device.phase = phase;
    if (state == ST_WRITING && device.writeStartMs < 0)
        device.writeStartMs = m_Clock();
    if (!m_Live)
        Line(device.label + ": " + phase);
    Redraw();
}

void bxNfuProgress::OnProgress(uint32_t address, uint32_t written, uint32_t size)
{
    auto found = m_Running.find(address);
    if (found == m_Running.end())
        return;
    found->second.written = written;
    found->second.size = size;
    // Every acknowledged block would redraw: a few times a second is enough.
    if (m_Live && m_Clock() - m_LastDrawMs >= REDRAW_INTERVAL_MS)
        Redraw();
}

void bxNfuProgress::OnDeviceEnded(const bxUpdateRecord& result)
{
    auto found = m_Running.find(result.address);
    const std::string label =
        found != m_Running.end() ? found->second.label : Label(result);
    if (found != m_Running.end())
        m_Running.erase(found);
    ++m_Ended;
    std::string text = label + ": " + bxUpdateOutcomeCode(result.outcome);
    if (!result.message.empty())
        text += " (" + bxTextTable::Printable(bxUtf8(result.message)) + ")";
    Line(text);
    Redraw();
}

void bxNfuProgress::OnRunEnded(const std::vector<bxUpdateRecord>&)
{
    m_Running.clear();
    ClearBlock();
    if (m_Live)
        std::fprintf(m_Stream, "%s %zu/%zu\n", bxUtf8(_("devices done:")).c_str(), m_Ended, m_DeviceCount);
    std::fflush(m_Stream);
}

std::string bxNfuProgress::Describe(const Device& device) const
{
    std::string text = device.label + "  " + device.phase;
    if (device.phase == PhaseName(ST_WRITING) && device.size > 0) {
        char figures[128];
        const unsigned percent = unsigned(uint64_t(device.written) * 100 / device.size);
        const double seconds = device.writeStartMs >= 0 ? double(m_Clock() - device.writeStartMs) / 1000.0 : 0;
        const double rate = seconds > 0.05 ? device.written / seconds : 0;
        if (rate > 0) {
            const double left = (device.size - device.written) / rate;
            std::snprintf(figures, sizeof figures, " %3u%%  %.1f KiB/s  %.0f s left", percent, rate / 1024, left);
        } else {
            std::snprintf(figures, sizeof figures, " %3u%%", percent);
        }
        text += figures;
    }
    return text;
}

void bxNfuProgress::ClearBlock()
{
    if (!m_Live || m_LinesShown == 0)
        return;
    // Back to the first live line (the cursor stays at the end of the last)
    // and clear everything below.
    std::fputc('\r', m_Stream);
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
    if (!m_Live)
        return;
    ClearBlock();
    for (const auto& entry : m_Running)
        std::fprintf(m_Stream, "%s\n", Describe(entry.second).c_str());
    std::fprintf(m_Stream, "%s %zu/%zu", bxUtf8(_("devices done:")).c_str(), m_Ended, m_DeviceCount);
    std::fflush(m_Stream);
    m_LinesShown = m_Running.size() + 1;
    m_LastDrawMs = m_Clock();
}
