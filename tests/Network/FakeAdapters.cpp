/*
 * Answers adapter queries from a list held in memory. The constructor hands bxSetAdapterQuery a
 * lambda that reads m_Adapters through `this`, so a list given later through Set is what the next
 * query returns, and the object must outlive every query made while the lambda is installed. The
 * destructor passes nullptr to take the lambda out again.
 */
#include "FakeAdapters.h"

#include "Network/AdapterRecord.h"
#include "Network/AdapterSource.h"

namespace nfutest {
FakeAdapters::FakeAdapters(std::vector<FakeAdapter> adapters) : m_Adapters(std::move(adapters))
{
    bxSetAdapterQuery([this](wxArrayString& descriptions, uint32_t* addresses, int capacity,
                             uint32_t* masks) -> wxArrayString& {
        ++m_Queries;
        descriptions.clear();
        // Every slot up to the capacity is zeroed first, so entries past the last adapter read as
        // 0 and not as leftovers.
        for (int i = 0; i < capacity; ++i) {
            addresses[i] = 0;
            if (masks)
                masks[i] = 0;
        }
        for (size_t i = 0; i < m_Adapters.size() && static_cast<int>(i) < capacity; ++i) {
            descriptions.push_back(m_Adapters[i].description);
            addresses[i] = bxEncodeAdapterAddress(m_Adapters[i].address);
            if (masks)
                masks[i] = bxEncodeAdapterAddress(m_Adapters[i].mask);
        }
        return descriptions;
    });
}

FakeAdapters::~FakeAdapters() { bxSetAdapterQuery(nullptr); }

}  // namespace nfutest
