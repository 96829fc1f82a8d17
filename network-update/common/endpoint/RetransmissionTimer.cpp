/*
 * Keeps the smoothed round trip and its variation as running averages, and the latest samples for
 * the late spread.
 */
#include "common/endpoint/RetransmissionTimer.h"

#include <algorithm>
#include <cmath>

void bxRetransmissionTimer::AddRoundTrip(double milliseconds)
{
    const double sample = std::max(0.0, milliseconds);
    if (m_Samples == 0) {
        m_Smoothed = sample;
        m_Variation = sample / 2;
    } else {
        // Uses the smoothed value from before this sample: 100 ms then 180 ms gives 0.75 x 50 +
        // 0.25 x 80 = 57.5, and then a smoothed 110.
        m_Variation = 0.75 * m_Variation + 0.25 * std::fabs(m_Smoothed - sample);
        m_Smoothed = 0.875 * m_Smoothed + 0.125 * sample;
    }
    ++m_Samples;
    m_Recent.push_back(sample);
    if (m_Recent.size() > RECENT)
        m_Recent.pop_front();
}

double bxRetransmissionTimer::Timeout() const
{
    if (m_Samples == 0)
        return INITIAL_TIMEOUT_MS;
    // With those values, 110 + 4 x 57.5 = 340 ms.
    return std::clamp(m_Smoothed + std::max(TICK_MS, 4 * m_Variation), MIN_TIMEOUT_MS, MAX_TIMEOUT_MS);
}

double bxRetransmissionTimer::LateSpread() const
{
    if (!IsKnown())
        return GIVE_UP_MS;
    const double longest = *std::max_element(m_Recent.begin(), m_Recent.end());
    return std::min(GIVE_UP_MS, std::max({TICK_MS, m_Smoothed + 4 * m_Variation, 2 * longest}));
}
