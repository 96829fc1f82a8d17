// The write-block copies sent to one device whose acknowledgements may still
// come, and what an acknowledgement proves.
//
// Write acknowledgements carry no block number. The fault model: a device
// acknowledges each copy of a block it receives, once; any datagram can be
// lost; an acknowledgement can come late - after the program has resent its
// block, after acknowledgements of later copies and blocks - but not after
// its copy's late limit, which the transfer gives each copy as it sends it
// (see bxDeviceTransfer). An acknowledgement therefore proves that the block
// being written has been written only when it cannot have come for a copy
// of an earlier round.
//
// The ledger pairs each acknowledgement with one copy that could have sent
// it: sent before it, its late limit not passed. It always takes the copy
// whose limit comes first (earliest deadline first). That pairs as many
// acknowledgements as any pairing can, and leaves unpaired the copies that
// can still be acknowledged longest: the worst case for every later
// acknowledgement, which is the case the ledger must assume. While a round is
// open its own copies are kept out of the pairing, so an acknowledgement
// that some earlier copy can explain proves nothing. When one proves the
// round, the round's acknowledgements are paired again over the earlier
// copies and the round's own, so that what is left is again the worst case.
//
// Limits and times are the transfer's timer ticks: an acknowledgement that
// arrives after tick k is "at k" and can have come for a copy whose limit is
// later than k.
#pragma once

#include <cstdint>
#include <vector>

class bxAckLedger {
public:
    enum class Verdict {
        Written,      // no earlier copy can explain it: the round's block is written
        Ambiguous,    // an earlier copy may have sent it: it proves nothing
        Unexplained,  // no copy can have sent it (outside the fault model): ignored
    };

    // Opens the next round: one block written by its copies.
    void BeginRound();
    // A copy of the open round went out; it may be acknowledged until (not
    // at or after) tick `lateLimit`.
    void CopySent(int64_t lateLimit);
    // An acknowledgement arrived at tick `tick`. With no round open it can
    // only be a late one of an earlier copy.
    Verdict Acknowledged(int64_t tick);
    // Whether a copy of a closed round may still be acknowledged after tick
    // `tick` (a late acknowledgement may still arrive).
    bool AwaitsLate(int64_t tick) const;
    // Copies not paired with an acknowledgement, expired ones included until
    // the next acknowledgement or Clear().
    size_t UnpairedCopies() const { return m_Copies.size(); }
    bool IsRoundOpen() const { return m_RoundOpen; }
    void Clear();

private:
    struct Copy {
        uint64_t order;  // when it was sent, among copies and acknowledgements
        uint32_t round;
        int64_t lateLimit;
    };
    struct Ack {
        uint64_t order;
        int64_t tick;
    };

    // The unpaired copy with the earliest limit that can have sent `ack`,
    // among those of rounds before `beforeRound`; `copies.end()` if none.
    static std::vector<Copy>::iterator EarliestDeadline(std::vector<Copy>& copies, const Ack& ack,
                                                        uint32_t beforeRound);
    void PairRoundAgain();
    void DropExpired(int64_t tick);

    std::vector<Copy> m_Copies;     // unpaired
    std::vector<Copy> m_RoundTook;  // earlier copies paired with this round's acknowledgements
    std::vector<Ack> m_RoundAcks;   // this round's acknowledgements
    uint64_t m_Order = 0;
    uint32_t m_Round = 0;
    bool m_RoundOpen = false;
};
