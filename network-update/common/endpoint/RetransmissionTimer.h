// How long to wait for a device's write acknowledgement before resending the
// block, and how late an acknowledgement of this device may still come.
//
// Round trips are measured only on blocks that were sent once (Karn's rule:
// the acknowledgement of a block sent twice could belong to either copy).
// From them the smoothed round trip SRTT and its variation RTTVAR are kept
// as TCP keeps them, and the time-out is
//     RTO = SRTT + max(one tick, 4 x RTTVAR), within [200 ms, 2100 ms];
// before the first round trip it is 2100 ms, the wait of old.
//
// The late spread says how long after its block was due an acknowledgement
// can still arrive. While fewer than KNOWN_AFTER round trips have been
// measured the link is unknown and the spread is the block's whole give-up
// time; then it is the larger of one tick, SRTT + 4 x RTTVAR and twice the
// longest of the recent round trips, never more than the give-up time.
#pragma once

#include <cstddef>
#include <deque>

class bxRetransmissionTimer {
public:
    static constexpr double TICK_MS = 100;
    static constexpr double MIN_TIMEOUT_MS = 200;
    static constexpr double MAX_TIMEOUT_MS = 2100;
    static constexpr double INITIAL_TIMEOUT_MS = MAX_TIMEOUT_MS;
    // A block is given up this long after its first copy was sent.
    static constexpr double GIVE_UP_MS = 7600;
    static constexpr size_t KNOWN_AFTER = 8;
    static constexpr size_t RECENT = 32;

    void AddRoundTrip(double milliseconds);

    double Timeout() const;
    double LateSpread() const;
    bool IsKnown() const { return m_Samples >= KNOWN_AFTER; }
    size_t Samples() const { return m_Samples; }
    double Smoothed() const { return m_Smoothed; }
    double Variation() const { return m_Variation; }

private:
    size_t m_Samples = 0;
    double m_Smoothed = 0;
    double m_Variation = 0;
    std::deque<double> m_Recent;
};
