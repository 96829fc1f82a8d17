// A pool kept in order by several keys, with its group markers.
#include "Object/SortedPool.h"
#include "SampleObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using nfutest::RecordingListener;
using nfutest::SampleDevice;

namespace {

// Keeps objects sorted by three keys and checks the order together with the markers, a tree with
// one level per key in which each marker names a group's value and first position. Make creates
// the objects, AddSorted and RemoveSorted change the pool, and ExpectMarkersConsistent then
// compares the whole tree with the objects' present values. The position ranges of child markers
// lie within their parent's group, so the check walks down recursively.
class SortedPoolTest : public testing::Test {
protected:
    // Sorted by firmware, then by platform (numeric), then by name.
    SortedPoolTest() : pool(" GenericFirmware ,GenericPlatform, GenericName", 1000) { pool.AddEventHandler(&listener); }

    // The fixture owns the devices and the pool gets plain pointers, so an object taken out of the
    // pool stays usable and can be added again.
    SampleDevice* Make(const wxString& name, const wxString& firmware, uint32_t platform)
    {
        devices.push_back(std::make_unique<SampleDevice>(name, firmware, "-", "-", platform));
        return devices.back().get();
    }

    wxString Order() const
    {
        wxString names;
        for (bxObjectWithProperties* object : pool.GetObjects())
            names += (names.empty() ? "" : " ") + static_cast<SampleDevice*>(object)->Name();
        return names;
    }

    // Every marker starts its group: the object at its position has the
    // group's value, the one before it (within the parent group) does not.
    void ExpectMarkersConsistent(const bxMarkerList& markers, int parentStart, int parentEnd)
    {
        // Lies below any valid position, so a first marker at 0 passes the test for strictly
        // rising positions.
        int previousPosition = -1;
        for (const bxMarker* marker : markers) {
            EXPECT_GT(marker->m_Position, previousPosition);
            EXPECT_GE(marker->m_Position, parentStart);
            EXPECT_LT(marker->m_Position, parentEnd);
            previousPosition = marker->m_Position;
            // The depth selects the key: 0 is firmware, 1 platform, 2 name.
            const wxString& key = pool.GetSortKeys()[marker->m_Depth];
            EXPECT_EQ(pool.GetObjects()[marker->m_Position]->GetProperty(key)->GetValueString(), marker->m_Value);
            // At the parent's start the object before belongs to another parent group and may well
            // have the same value, so it is not compared.
            if (marker->m_Position > parentStart) {
                EXPECT_NE(pool.GetObjects()[marker->m_Position - 1]->GetProperty(key)->GetValueString(),
                          marker->m_Value);
            }
        }
        for (bxMarkerList::Node* node = markers.GetFirst(); node; node = node->GetNext()) {
            // A group ends where its next sibling starts, and the last one where the parent ends.
            // The end itself is outside the range.
            const int end = node->GetNext() ? node->GetNext()->GetData()->m_Position : parentEnd;
            ExpectMarkersConsistent(node->GetData()->m_Children, node->GetData()->m_Position, end);
        }
    }
    void ExpectMarkersConsistent() { ExpectMarkersConsistent(pool.GetMarkers(), 0, static_cast<int>(pool.GetCount())); }

    RecordingListener listener;
    std::vector<std::unique_ptr<SampleDevice>> devices;
    // Declared last and so destroyed first, while the listener that hears its destruction and the
    // devices it lists still exist.
    bxSortedPool pool;
};

TEST_F(SortedPoolTest, KeysAreTrimmedLabels)
{
    EXPECT_EQ(wxJoin(pool.GetSortKeys(), '|'), "GenericFirmware|GenericPlatform|GenericName");
    EXPECT_TRUE(bxSortedPool("", 5).GetSortKeys().empty());
}

// AddSorted returns true when the object opens a new group of the first key. Platform 10 under
// firmware 2.0 is new as well, but only on the second level, so the result is false.
TEST_F(SortedPoolTest, InsertsOverSeveralKeys)
{
    EXPECT_TRUE(pool.AddSorted(Make("c", "2.0", 5)));
    EXPECT_TRUE(pool.AddSorted(Make("a", "10.0", 5)));  // a new first-key group
    EXPECT_FALSE(pool.AddSorted(Make("b", "2.0", 5)));  // same groups, ordered by name
    EXPECT_FALSE(pool.AddSorted(Make("z", "2.0", 10)));  // platform 10 after 5, numerically
    EXPECT_FALSE(pool.AddSorted(Make("y", "2.0", 9)));
    EXPECT_TRUE(pool.AddSorted(Make("m", "beta", 1)));   // texts after numbers
    EXPECT_TRUE(pool.AddSorted(Make("n", "1.9", 1)));
    EXPECT_EQ(Order(), "n b c y z a m");
    // All seven insertions send -1 without client data, unlike the 6002 with its object that Add
    // sends.
    EXPECT_EQ(listener.Codes(), std::vector<int>(7, -1));
    EXPECT_EQ(listener.events[0].clientData, nullptr);
    ExpectMarkersConsistent();
    EXPECT_EQ(pool.GetMarkers().GetCount(), 4u);  // 1.9, 2.0, 10.0, beta
}

TEST_F(SortedPoolTest, RemoveSortedKeepsTheGroupsRight)
{
    SampleDevice* first = Make("a", "1", 1);
    SampleDevice* only = Make("b", "2", 1);
    SampleDevice* last = Make("c", "3", 1);
    // Added last but sorted second: it shares firmware 1 with a and follows it by platform.
    SampleDevice* second = Make("d", "1", 2);
    for (SampleDevice* device : {first, only, last, second})
        pool.AddSorted(device, false);
    EXPECT_EQ(Order(), "a d b c");

    // The firmware groups start at 0, 2 and 3 before this. The middle one vanishes and the last
    // moves up to 2.
    pool.RemoveSorted(only);  // its group disappears
    EXPECT_EQ(Order(), "a d c");
    EXPECT_EQ(listener.Codes(), (std::vector<int>{6003}));
    EXPECT_EQ(listener.events[0].clientData, only);
    ExpectMarkersConsistent();
    EXPECT_EQ(pool.GetMarkers().GetCount(), 2u);

    // Firmware group 1 goes on with d as its first object, while the platform group that held only
    // a has to go.
    pool.RemoveSorted(first);  // the first of a group that goes on
    ExpectMarkersConsistent();
    pool.RemoveSorted(only);   // not in the pool: nothing
    EXPECT_EQ(listener.events.size(), 2u);

    pool.AddSorted(Make("b2", "2", 1), false);
    pool.AddSorted(first, false);
    EXPECT_EQ(Order(), "a d b2 c");
    ExpectMarkersConsistent();
}

TEST_F(SortedPoolTest, ResortAfterValuesChanged)
{
    SampleDevice* x = Make("x", "1", 1);
    SampleDevice* y = Make("y", "2", 1);
    pool.AddSorted(x);
    pool.AddSorted(y);
    listener.events.clear();
    // Changes a sort key behind the pool's back; the new order and markers are expected only after
    // Resort.
    x->m_Firmware.SetValue("3");
    pool.Resort();
    EXPECT_EQ(Order(), "y x");
    EXPECT_TRUE(listener.events.empty());
    ExpectMarkersConsistent();

    pool.AddSorted(x);  // already in: moved, not doubled
    EXPECT_EQ(pool.GetCount(), 2u);
    pool.Clear(false);
    EXPECT_TRUE(pool.GetMarkers().IsEmpty());
    // True means a new group was opened, so Clear must have dropped the markers along with the
    // objects.
    EXPECT_TRUE(pool.AddSorted(x));
}

TEST_F(SortedPoolTest, ManyRandomInsertionsAndRemovalsStaySorted)
{
    std::mt19937 random(7);
    std::vector<SampleDevice*> inside;
    for (int i = 0; i < 400; ++i) {
        if (!inside.empty() && random() % 3 == 0) {
            const size_t at = random() % inside.size();
            pool.RemoveSorted(inside[at]);
            inside.erase(inside.begin() + static_cast<long>(at));
        } else {
            // The small value ranges make equal keys frequent and let groups empty out and come
            // back.
            SampleDevice* device = Make(wxString::Format("n%u", static_cast<unsigned>(random() % 50)),
                                        wxString::Format("%u", static_cast<unsigned>(random() % 6)),
                                        static_cast<uint32_t>(random() % 4));
            pool.AddSorted(device, false, random() % 2 == 0);
            inside.push_back(device);
        }
    }
    ASSERT_EQ(pool.GetCount(), inside.size());
    for (bxObjectWithPropertiesPool::Node* node = pool.GetObjects().GetFirst(); node && node->GetNext();
         node = node->GetNext())
        EXPECT_NE(pool.CompareObjects(node->GetData(), node->GetNext()->GetData()), -1);
    ExpectMarkersConsistent();
}

TEST_F(SortedPoolTest, WithoutKeysItIsAdd)
{
    bxSortedPool plain("", 2);
    EXPECT_TRUE(plain.AddSorted(Make("b", "1", 1)));
    EXPECT_TRUE(plain.AddSorted(Make("a", "1", 1)));
    // Refused because the capacity of two is reached; false does not stand for an existing group
    // here.
    EXPECT_FALSE(plain.AddSorted(Make("c", "1", 1)));
    // The order of adding remains: b stays first although a would sort before it.
    EXPECT_EQ(static_cast<SampleDevice*>(plain.GetFirst())->Name(), "b");
}

// A result of 1 means the first value comes first, so 2 against 10 gives 1. Numbers come before
// texts, and a text before its own extension. A number at the end counts by value, a9 before a10,
// but with a letter behind it a10b comes before a9b. Capitals precede small letters.
TEST(SortedPoolCompareTest, ValueOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    } const cases[] = {
        {"1", "1", 0},     {"2", "10", 1},   {"10", "2", -1},  {"1.5", "abc", 1}, {"abc", "1.5", -1},
        {"a9", "a10", 1},  {"a10b", "a9b", 1}, {"ab", "abc", 1}, {"abc", "ab", -1}, {"B", "a", 1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(bxSortedPool::CompareValues(test.a, test.b), test.result) << test.a << " vs " << test.b;
}

}  // namespace
