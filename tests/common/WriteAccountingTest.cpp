// What an unnumbered write acknowledgement proves (the ledger of copies) and
// how long the transfer waits for one (the retransmission timer).
#include "common/endpoint/AckLedger.h"
#include "common/endpoint/RetransmissionTimer.h"

#include <gtest/gtest.h>

namespace {

using Verdict = bxAckLedger::Verdict;

TEST(AckLedgerTest, AnAcknowledgementProvesABlockOnlyWhenNoEarlierCopyCanExplainIt)
{
    bxAckLedger ledger;
    ledger.BeginRound();
    ledger.CopySent(20);
    EXPECT_EQ(ledger.Acknowledged(1), Verdict::Written);
    EXPECT_FALSE(ledger.AwaitsLate(1));

    // The next block is resent once; the acknowledgement that comes proves
    // it, but the other copy's may still come until its limit.
    ledger.BeginRound();
    ledger.CopySent(30);
    ledger.CopySent(32);
    EXPECT_EQ(ledger.Acknowledged(4), Verdict::Written);
    EXPECT_TRUE(ledger.AwaitsLate(4));
    EXPECT_TRUE(ledger.AwaitsLate(31));
    EXPECT_FALSE(ledger.AwaitsLate(32));

    // Before that limit, the next block's first acknowledgement may be the
    // late one: it proves nothing. The block is sent again, and the next
    // acknowledgement proves it.
    ledger.BeginRound();
    ledger.CopySent(40);
    EXPECT_EQ(ledger.Acknowledged(5), Verdict::Ambiguous);
    ledger.CopySent(41);
    EXPECT_EQ(ledger.Acknowledged(5), Verdict::Written);
}

TEST(AckLedgerTest, CopiesPastTheirLimitExplainNothing)
{
    bxAckLedger ledger;
    ledger.BeginRound();
    ledger.CopySent(10);  // lost, or its acknowledgement lost
    ledger.CopySent(12);
    EXPECT_EQ(ledger.Acknowledged(3), Verdict::Written);
    ledger.BeginRound();
    ledger.CopySent(25);
    EXPECT_EQ(ledger.Acknowledged(12), Verdict::Written);
    // Nothing was sent that could still be acknowledged.
    EXPECT_EQ(ledger.Acknowledged(13), Verdict::Unexplained);
}

TEST(AckLedgerTest, BetweenBlocksALateAcknowledgementEndsTheWaitForIt)
{
    bxAckLedger ledger;
    ledger.BeginRound();
    ledger.CopySent(50);
    ledger.CopySent(52);
    EXPECT_EQ(ledger.Acknowledged(2), Verdict::Written);
    ASSERT_TRUE(ledger.AwaitsLate(3));
    EXPECT_EQ(ledger.Acknowledged(3), Verdict::Ambiguous);
    EXPECT_FALSE(ledger.AwaitsLate(3));
    EXPECT_EQ(ledger.Acknowledged(4), Verdict::Unexplained);
}

// The copy left over once a block is proved must be the one that can be
// acknowledged longest, whichever copy each acknowledgement was first
// paired with: otherwise the next block would start while an old
// acknowledgement may still come.
TEST(AckLedgerTest, WhatIsLeftOverAfterABlockIsTheWorstCase)
{
    bxAckLedger ledger;
    ledger.BeginRound();
    ledger.CopySent(50);
    ledger.CopySent(51);
    ASSERT_EQ(ledger.Acknowledged(1), Verdict::Written);  // one copy of the first block left

    ledger.BeginRound();
    ledger.CopySent(10);
    EXPECT_EQ(ledger.Acknowledged(2), Verdict::Ambiguous);  // paired with the old copy for now
    ledger.CopySent(12);
    EXPECT_EQ(ledger.Acknowledged(3), Verdict::Written);
    // Paired again: the block's own copies took both acknowledgements, the
    // old copy (limit 51) may still be acknowledged.
    EXPECT_TRUE(ledger.AwaitsLate(40));
    EXPECT_EQ(ledger.UnpairedCopies(), 1u);

    // An acknowledgement cannot come for a copy sent after it.
    bxAckLedger order;
    order.BeginRound();
    EXPECT_EQ(order.Acknowledged(0), Verdict::Unexplained);
    order.CopySent(10);
    EXPECT_EQ(order.Acknowledged(0), Verdict::Written);
}

TEST(RetransmissionTimerTest, TimeOutFollowsTheRoundTripsWithinItsBounds)
{
    bxRetransmissionTimer timer;
    EXPECT_EQ(timer.Timeout(), 2100);
    EXPECT_EQ(timer.LateSpread(), 7600);

    // SRTT 50, RTTVAR 25: 50 + max(100, 100), raised to the floor.
    timer.AddRoundTrip(50);
    EXPECT_EQ(timer.Timeout(), 200);

    // A steady 300 ms: the variation dies away, one tick is kept.
    bxRetransmissionTimer steady;
    for (int i = 0; i < 40; ++i)
        steady.AddRoundTrip(300);
    EXPECT_NEAR(steady.Timeout(), 400, 1);

    bxRetransmissionTimer slow;
    for (double sample : {1500.0, 2500.0, 900.0})
        slow.AddRoundTrip(sample);
    EXPECT_EQ(slow.Timeout(), 2100);
}

TEST(RetransmissionTimerTest, LateSpreadIsTheGiveUpTimeUntilTheLinkIsKnown)
{
    bxRetransmissionTimer fast;
    for (size_t i = 1; i < bxRetransmissionTimer::KNOWN_AFTER; ++i)
        fast.AddRoundTrip(1);
    EXPECT_EQ(fast.LateSpread(), 7600);
    fast.AddRoundTrip(1);
    EXPECT_EQ(fast.LateSpread(), 100);  // one tick

    // An erratic link: twice its longest recent round trip.
    bxRetransmissionTimer erratic;
    for (double sample : {100.0, 1900.0, 300.0, 50.0, 800.0, 1200.0, 20.0, 600.0})
        erratic.AddRoundTrip(sample);
    EXPECT_EQ(erratic.LateSpread(), 3800);
    for (int i = 0; i < 40; ++i)
        erratic.AddRoundTrip(4000);
    EXPECT_EQ(erratic.LateSpread(), 7600);
}

}  // namespace
