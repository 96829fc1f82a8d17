/*
 * Decides what each acknowledgement proves by pairing it with a copy that could have caused it.
 * BeginRound comes first, then CopySent for each copy of the block. Copies and acknowledgements
 * take numbers from one counter, so their order is known even within one tick.
 */
#include "common/endpoint/AckLedger.h"

#include <algorithm>

void bxAckLedger::BeginRound()
{
    ++m_Round;
    m_RoundOpen = true;
    m_RoundTook.clear();
    m_RoundAcks.clear();
}

void bxAckLedger::CopySent(int64_t lateLimit) { m_Copies.push_back({++m_Order, m_Round, lateLimit}); }

bxAckLedger::Verdict bxAckLedger::Acknowledged(int64_t tick)
{
    const Ack ack{++m_Order, tick};
    // An open round hides its own copies from this search; between rounds, the last round's copies
    // count as earlier ones too.
    const uint32_t earlierThan = m_RoundOpen ? m_Round : m_Round + 1;
    auto earlier = EarliestDeadline(m_Copies, ack, earlierThan);
    if (earlier != m_Copies.end()) {
        if (m_RoundOpen) {
            m_RoundTook.push_back(*earlier);
            m_RoundAcks.push_back(ack);
        }
        m_Copies.erase(earlier);
        if (!m_RoundOpen)
            DropExpired(tick);
        return Verdict::Ambiguous;
    }
    if (!m_RoundOpen || EarliestDeadline(m_Copies, ack, m_Round + 1) == m_Copies.end())
        return Verdict::Unexplained;
    m_RoundAcks.push_back(ack);
    PairRoundAgain();
    m_RoundOpen = false;
    DropExpired(tick);
    return Verdict::Written;
}

// Example: earlier copy A has limit 10, the round's B and C have 20 and 22. Acknowledgements at 5
// and 6 first take A, then prove the round; pairing again gives them A and B, and C stays
// unpaired.
void bxAckLedger::PairRoundAgain()
{
    m_Copies.insert(m_Copies.end(), m_RoundTook.begin(), m_RoundTook.end());
    for (const Ack& ack : m_RoundAcks) {
        auto copy = EarliestDeadline(m_Copies, ack, m_Round + 1);
        if (copy != m_Copies.end())
            m_Copies.erase(copy);
    }
    m_RoundTook.clear();
    m_RoundAcks.clear();
}

bool bxAckLedger::AwaitsLate(int64_t tick) const
{
    return std::any_of(m_Copies.begin(), m_Copies.end(), [&](const Copy& copy) {
        return copy.lateLimit > tick && (!m_RoundOpen || copy.round < m_Round);
    });
}

void bxAckLedger::Clear()
{
    m_Copies.clear();
    m_RoundTook.clear();
    m_RoundAcks.clear();
    m_RoundOpen = false;
}

std::vector<bxAckLedger::Copy>::iterator bxAckLedger::EarliestDeadline(std::vector<Copy>& copies, const Ack& ack,
                                                                       uint32_t beforeRound)
{
    auto best = copies.end();
    for (auto copy = copies.begin(); copy != copies.end(); ++copy) {
        // The order test matters when pairing again: an old acknowledgement must not take a copy
        // sent after it.
        if (copy->round >= beforeRound || copy->order > ack.order || copy->lateLimit <= ack.tick)
            continue;
        if (best == copies.end() || copy->lateLimit < best->lateLimit)
            best = copy;
    }
    return best;
}

// Only between rounds: while a round is open, the pairing again looks at
// every copy with the times of the round's acknowledgements.
void bxAckLedger::DropExpired(int64_t tick)
{
    m_Copies.erase(std::remove_if(m_Copies.begin(), m_Copies.end(),
                                  [tick](const Copy& copy) { return copy.lateLimit <= tick; }),
                   m_Copies.end());
}
