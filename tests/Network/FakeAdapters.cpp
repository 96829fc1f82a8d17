#include "FakeAdapters.h"

#include "Network/AdapterSource.h"

#include <wx/tokenzr.h>

namespace nfutest {
namespace {

// The adapter list's encoding: a.b.c.d is a + b*256 + c*65536 + d*16777216.
uint32_t Encode(const wxString& dotted)
{
    uint32_t value = 0;
    int shift = 0;
    wxStringTokenizer parts(dotted, ".");
    while (parts.HasMoreTokens() && shift < 32) {
        unsigned long part = 0;
        parts.GetNextToken().ToULong(&part);
        value |= static_cast<uint32_t>(part & 0xFF) << shift;
        shift += 8;
    }
    return value;
}

}  // namespace

FakeAdapters::FakeAdapters(std::vector<FakeAdapter> adapters) : m_Adapters(std::move(adapters))
{
    bxSetAdapterQuery([this](wxArrayString& descriptions, uint32_t* addresses, int capacity,
                             uint32_t* masks) -> wxArrayString& {
        ++m_Queries;
        descriptions.clear();
        for (int i = 0; i < capacity; ++i) {
            addresses[i] = 0;
            if (masks)
                masks[i] = 0;
        }
        for (size_t i = 0; i < m_Adapters.size() && static_cast<int>(i) < capacity; ++i) {
            descriptions.push_back(m_Adapters[i].description);
            addresses[i] = Encode(m_Adapters[i].address);
            if (masks)
                masks[i] = Encode(m_Adapters[i].mask);
        }
        return descriptions;
    });
}

FakeAdapters::~FakeAdapters() { bxSetAdapterQuery(nullptr); }

}  // namespace nfutest
