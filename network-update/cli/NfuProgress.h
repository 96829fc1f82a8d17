// What nfu shows on standard error while devices are updated, in one of
// three forms:
// - live, on a terminal that takes it: a line per device being updated
//   (phase, percentage, bytes per second, time left) and a line with the
//   total, redrawn in place and cut to the terminal's width, never wrapped;
// - plain, for logs and pipes: one line per phase change, and while writing
//   the percentage at every tenth;
// - json: one JSON object per event and line (device, name, mac, phase,
//   percent, bytes, seconds; at a device's end its result and message).
#pragma once

#include "common/endpoint/EndpointListener.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class bxNfuProgress : public bxEndpointListener {
public:
    enum class Mode { Plain, Live, Json };

    // `clock` gives milliseconds, `width` the terminal's columns (0: not
    // known); tests pass their own.
    bxNfuProgress(FILE* stream, Mode mode, size_t deviceCount, std::function<int64_t()> clock,
                  std::function<int()> width = {});

    void OnDeviceStarted(const bxUpdateRecord& result) override;
    void OnPhase(uint32_t address, bxEndpointState state) override;
    void OnProgress(uint32_t address, uint32_t written, uint32_t size) override;
    void OnDeviceEnded(const bxUpdateRecord& result) override;
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override;

    // The words for a phase of the exchange.
    static std::string PhaseName(bxEndpointState state);
    // The phase's code in --progress json: checking-platform, connecting,
    // waiting-before-erase, erasing, writing, finishing, restarting.
    static std::string PhaseCode(bxEndpointState state);

private:
    struct Device {
        std::string label;  // "name (address)"
        std::string address, name, mac;
        std::string phase;
        std::string code;
        uint32_t written = 0;
        uint32_t size = 0;
        int64_t startMs = 0;
        int64_t writeStartMs = -1;
        int shownPercent = -1;  // plain: the last tenth shown; json: the last percentage
    };
    // Removes the live lines, if any.
    void ClearBlock();
    // A line that stays, above the live lines.
    void Line(const std::string& text);
    void Redraw();
    std::string Describe(const Device& device) const;
    // The columns a live line may take (0: no limit).
    size_t Room() const;
    // The line as the terminal can show it without wrapping.
    std::string Fit(const std::string& text) const;
    // One JSON event of a device.
    void Event(const Device& device, const std::string& phase, const bxUpdateRecord* ended = nullptr);
    unsigned Percent(const Device& device) const;

    FILE* m_Stream;
    Mode m_Mode;
    size_t m_DeviceCount;
    size_t m_Ended = 0;
    std::function<int64_t()> m_Clock;
    std::function<int()> m_Width;
    std::map<uint32_t, Device> m_Running;
    size_t m_LinesShown = 0;  // live lines drawn last, to overwrite
    int64_t m_LastDrawMs = 0;
    static constexpr int64_t REDRAW_INTERVAL_MS = 200;
};
