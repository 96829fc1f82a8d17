/*
 * Keeps one process-wide query, created on first use, and forwards each adapter request to it, or
 * to GetAdapterList while that slot holds an empty function.
 */
#include "Network/AdapterSource.h"

#include "Network/AdapterList.h"

namespace {

bxAdapterQuery& InstalledQuery()
{
    static bxAdapterQuery query;
    return query;
}

}  // namespace

void bxSetAdapterQuery(bxAdapterQuery query) { InstalledQuery() = std::move(query); }

wxArrayString& bxQueryAdapters(wxArrayString& descriptions, uint32_t* addresses, int capacity, uint32_t* masks)
{
    if (InstalledQuery())
        return InstalledQuery()(descriptions, addresses, capacity, masks);
    return GetAdapterList(descriptions, addresses, capacity, masks);
}
