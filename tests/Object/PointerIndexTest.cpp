// The pools' flat pointer index against a standard map, over many random
// insertions and erasures (erasure moves entries back along their chains).
#include "Object/PointerIndex.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Applies the same random insertions, erasures and lookups to the index and to a standard map, and
// compares them as it goes. Counting up through Get also shows that a new entry starts at zero, as
// in the map. The fixed seed repeats the same sequence in each run, so a reported step can be
// reproduced.
TEST(PointerIndexTest, AgreesWithAStandardMap)
{
    std::vector<int> storage(5000);
    std::mt19937 random(3);
    bxPointerIndex<int> index;
    std::unordered_map<const void*, int> reference;
    for (int step = 0; step < 200000; ++step) {
        const void* key = &storage[random() % storage.size()];
        switch (random() % 3) {
        case 0:
            ++index.Get(key);
            ++reference[key];
            break;
        case 1:
            index.Erase(key);
            reference.erase(key);
            break;
        default: {
            const int* found = index.Find(key);
            const auto expected = reference.find(key);
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "step " << step;
            if (found) {
                ASSERT_EQ(*found, expected->second) << "step " << step;
            }
        }
        }
        ASSERT_EQ(index.Size(), reference.size());
    }
    // Lookups above touch random keys only; this pass checks each entry that is left.
    for (const auto& [key, value] : reference)
        ASSERT_EQ(*index.Find(key), value);
    index.Clear();
    EXPECT_EQ(index.Find(&storage[0]), nullptr);
    index.Erase(&storage[0]);
}

}  // namespace
