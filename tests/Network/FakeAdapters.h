// Supplies the interface dialogs with a chosen list of adapters instead of
// the host's, for the lifetime of the object.
#pragma once

#include <wx/string.h>

#include <vector>

namespace nfutest {

struct FakeAdapter {
    wxString description;
    wxString address;  // dotted, e.g. "192.168.1.10"
    wxString mask;
};

class FakeAdapters {
public:
    explicit FakeAdapters(std::vector<FakeAdapter> adapters = {});
    ~FakeAdapters();
    FakeAdapters(const FakeAdapters&) = delete;
    FakeAdapters& operator=(const FakeAdapters&) = delete;

    // The list the next query returns.
    void Set(std::vector<FakeAdapter> adapters) { m_Adapters = std::move(adapters); }
    int QueryCount() const { return m_Queries; }

private:
    std::vector<FakeAdapter> m_Adapters;
    int m_Queries = 0;
};

}  // namespace nfutest
