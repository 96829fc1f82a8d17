// Collects the toolkit assertions raised while it exists, instead of failing.
#pragma once

#include "support/ToolkitSession.h"

#include <vector>

namespace nfutest {

class AssertCapture {
public:
    AssertCapture();
    ~AssertCapture();
    AssertCapture(const AssertCapture&) = delete;
    AssertCapture& operator=(const AssertCapture&) = delete;

    const std::vector<AssertRecord>& Records() const { return m_records; }
    // True when an assertion with exactly this condition text was raised.
    bool Raised(const wxString& condition) const;
    // True when an assertion with this condition was raised in this function
    // (the toolkit passes the function name without its class on some
    // compilers, so a match on the part after the last "::" counts too).
    bool Raised(const wxString& condition, const wxString& function) const;

private:
    std::vector<AssertRecord> m_records;
};

}  // namespace nfutest
