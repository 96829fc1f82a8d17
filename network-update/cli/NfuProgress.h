// What nfu shows on standard error while devices are updated. On a terminal:
// a live line per device being updated (phase, percentage, bytes per second,
// time left) and a line with the total, redrawn in place. Otherwise: one
// plain line per phase change, for logs.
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
    // `clock` gives milliseconds (tests pass their own).
    bxNfuProgress(FILE* stream, bool live, size_t deviceCount, std::function<int64_t()> clock);

    void OnDeviceStarted(const bxUpdateRecord& result) override;
    void OnPhase(uint32_t address, bxEndpointState state) override;
    void OnProgress(uint32_t address, uint32_t written, uint32_t size) override;
    void OnDeviceEnded(const bxUpdateRecord& result) override;
    void OnRunEnded(const std::vector<bxUpdateRecord>& results) override;

    // The words for a phase of the exchange.
    static std::string PhaseName(bxEndpointState state);

private:
    struct Device {
        std::string label;  // "name (address)"
        std::string phase;
        uint32_t written = 0;
        uint32_t size = 0;
        int64_t writeStartMs = -1;
    };
    // Removes the live lines, if any.
    void ClearBlock();
    // A line that stays, above the live lines.
    void Line(const std::string& text);
    void Redraw();
    std::string Describe(const Device& device) const;

    FILE* m_Stream;
    bool m_Live;
    size_t m_DeviceCount;
    size_t m_Ended = 0;
    std::function<int64_t()> m_Clock;
    std::map<uint32_t, Device> m_Running;
    size_t m_LinesShown = 0;  // live lines drawn last, to overwrite
    int64_t m_LastDrawMs = 0;
    static constexpr int64_t REDRAW_INTERVAL_MS = 200;
};
