// The grid's set of edited objects, which follows the objects' selection.
#include "../Object/SampleObjects.h"
#include "PropertyGridBaseClasses/PropertyGrid.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>

using nfutest::SampleDevice;

namespace {

// Each test gets its own hidden frame with a grid as its child window. The frame deletes the grid
// along with itself, so the destructor only needs to destroy the frame.
class PropertyGridTest : public testing::Test {
protected:
    PropertyGridTest() : frame(new wxFrame(nullptr, wxID_ANY, "grid")), grid(new bxPropertyGrid(frame)) {}
    ~PropertyGridTest() override { frame->Destroy(); }

    size_t Edited() const { return grid->GetObjectCount(); }

    // Declared before grid because members are initialised in this order and the grid's
    // constructor takes the frame as parent.
    wxFrame* frame;
    bxPropertyGrid* grid;
};

TEST_F(PropertyGridTest, ConstructionSetsTheGridUp)
{
    EXPECT_EQ(grid->GetUnspecifiedValueAppearance().GetText(), "<..>");
    EXPECT_TRUE(grid->GetExtraStyle() & wxPG_EX_HELP_AS_TOOLTIPS);
    EXPECT_TRUE(grid->HasFlag(wxPG_NO_INTERNAL_BORDER));
    EXPECT_TRUE(grid->IsRebuildNeeded());
}

TEST_F(PropertyGridTest, SelectingAddsAndDeselectingRemoves)
{
    SampleDevice first("1", "-", "-", "-", 0, grid), second("2", "-", "-", "-", 0, grid);
    first.SetSelected(true);
    second.SetSelected(true);
    // Selecting an object that is already selected must not add it again, so the count stays at 2.
    first.SetSelected(true);
    EXPECT_EQ(Edited(), 2u);
    EXPECT_TRUE(first.HasEventHandler(grid));

    bxObjectList objects;
    grid->GetObjects(&objects);
    ASSERT_EQ(objects.GetCount(), 2u);
    EXPECT_EQ(objects[0], &first);

    first.SetSelected(false);
    EXPECT_EQ(Edited(), 1u);
    EXPECT_FALSE(first.HasEventHandler(grid));
    // Deselecting has already taken the object out, so there is nothing left to remove and the
    // answer is false.
    EXPECT_FALSE(grid->RemoveObject(&first, true));
    second.SetSelected(false, false);
    EXPECT_EQ(Edited(), 0u);
}

TEST_F(PropertyGridTest, AnObjectDestroyedWhileEditedLeavesTheGrid)
{
    auto device = std::make_unique<SampleDevice>("x", "-", "-", "-", 0, grid);
    SampleDevice kept("k", "-", "-", "-", 0, grid);
    device->SetSelected(true);
    kept.SetSelected(true);
    // The device is destroyed while still selected, and only kept remains.
    device.reset();
    EXPECT_EQ(Edited(), 1u);

    grid->ClearObjects();
    EXPECT_EQ(Edited(), 0u);
    // Cleared without unregistering: the object still notifies the grid.
    EXPECT_TRUE(kept.HasEventHandler(grid));
    kept.RemoveEventHandler(grid);
}

TEST_F(PropertyGridTest, ADestroyedGridNoLongerListens)
{
    SampleDevice device("x", "-", "-", "-", 0, grid);
    device.SetSelected(true);
    delete grid;
    EXPECT_FALSE(device.HasEventHandler(grid));
    // The device was built with a pointer to the grid just deleted, so the pointer is cleared
    // before the device is destroyed at the end of the test.
    device.SetPropertyGrid(nullptr);
}

}  // namespace
