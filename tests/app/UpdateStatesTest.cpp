// The "Update" column's texts: what a run's steps and results read as, and
// that they reach the devices only on the refresh, from the run's start on.
#include "app/UpdateStates.h"

#include "Object/Pool.h"
#include "common/endpoint/UpdateDevice.h"

#include <gtest/gtest.h>

namespace {

// A pool that deletes its devices.
struct OwningPool : bxPool {
    OwningPool() : bxPool(100) {}
    ~OwningPool() override { Clear(false, true, false); }
};

bxUpdateDevice* AddDevice(bxPool& pool, uint32_t address, bool selected)
{
    // The pool takes the device over, so the returned pointer is good only as long as the pool
    // still holds it.
    auto* device = new bxUpdateDevice();
    device->SetAddress(address);
    pool.Add(device);
    device->SetSelected(selected, false);
    return device;
}

TEST(UpdateStatesTest, StepsAndResultsReachTheDevicesOnTheRefresh)
{
    OwningPool pool;
    bxUpdateDevice* first = AddDevice(pool, 10, true);
    bxUpdateDevice* second = AddDevice(pool, 11, true);
    bxUpdateDevice* outside = AddDevice(pool, 12, false);
    outside->SetUpdateState("updated");  // from an earlier run
    // Declared after the pool, so it is destroyed before the pool and its devices.
    bxUpdateStates states(pool);

    // The start of a run writes to the devices without waiting for a refresh: selected ones read
    // "waiting", and an unselected one loses the text of its earlier run.
    states.BeginRun();
    EXPECT_EQ(first->GetUpdateState(), "waiting");
    EXPECT_EQ(second->GetUpdateState(), "waiting");
    EXPECT_EQ(outside->GetUpdateState(), "");

    states.OnPhase(10, ST_ERASING);
    states.OnPhase(10, ST_WRITING);
    // 45 * 256 of 100 * 256 bytes are 45%. Of the three reports before the refresh only the newest
    // shows; "erasing" never reaches the device.
    states.OnProgress(10, 45 * 256, 100 * 256);
    EXPECT_EQ(first->GetUpdateState(), "waiting") << "only the refresh writes";
    states.Apply();
    EXPECT_EQ(first->GetUpdateState(), "writing 45%");

    // The last acknowledgements come while the device finishes: it stays finishing.
    states.OnPhase(10, ST_DISCONNECTING);
    states.OnProgress(10, 100 * 256, 100 * 256);
    states.Apply();
    EXPECT_EQ(first->GetUpdateState(), "finishing");

    // The record finds its device by the address, 11, and its message follows "failed: " in the
    // column.
    bxUpdateRecord failed;
    failed.address = 11;
    failed.outcome = bxUpdateOutcome::Failed;
    failed.message = "unable to connect to device";
    states.OnDeviceEnded(failed);
    states.Apply();
    EXPECT_EQ(second->GetUpdateState(), "failed: unable to connect to device");
    EXPECT_EQ(outside->GetUpdateState(), "");

    // The next run starts afresh.
    second->SetSelected(false, false);
    // Deselected before the run begins, the second device loses its failure text, while the first
    // goes from "finishing" back to "waiting".
    states.BeginRun();
    EXPECT_EQ(first->GetUpdateState(), "waiting");
    EXPECT_EQ(second->GetUpdateState(), "");
}

TEST(UpdateStatesTest, TextsOfTheStepsAndResults)
{
    const struct {
        bxEndpointState state;
        const char* text;
    } steps[] = {{ST_CHECK_PLATFORM, "checking"}, {ST_CONNECTING, "connecting"},   {ST_CONNECTED, "connecting"},
                 {ST_ERASING, "erasing"},         {ST_WRITING, "writing 0%"},      {ST_DISCONNECTING, "finishing"},
                 {ST_FINISHED, "restarting"},     {ST_WAITING_FOR_SETTINGS, "restarting"}, {ST_SCANNING, ""}};
    for (const auto& step : steps)
        EXPECT_EQ(bxUpdateStates::StepText(step.state), step.text) << step.state;
    // A total of zero must read as 0% and not lead to a division by zero.
    EXPECT_EQ(bxUpdateStates::WritingText(0, 0), "writing 0%");
    // 255 of 256 is 99.6%, which is cut off and not rounded up: 100% appears only when everything
    // is written.
    EXPECT_EQ(bxUpdateStates::WritingText(255, 256), "writing 99%");

    // The message shows only for a failure: "not suitable" and "not tried" leave theirs out, and a
    // failure without a message reads "failed" with no colon after it.
    const struct {
        bxUpdateOutcome outcome;
        const char* message;
        const char* text;
    } results[] = {{bxUpdateOutcome::Updated, "", "updated"},
                   {bxUpdateOutcome::NotSuitable, "image for another platform", "not suitable"},
                   {bxUpdateOutcome::Failed, "", "failed"},
                   {bxUpdateOutcome::NotTried, "the run stopped", "not tried"},
                   {bxUpdateOutcome::Interrupted, "", "interrupted"}};
    for (const auto& result : results) {
        bxUpdateRecord record;
        record.outcome = result.outcome;
        record.message = result.message;
        EXPECT_EQ(bxUpdateStates::ResultText(record), result.text);
    }
}

}  // namespace
