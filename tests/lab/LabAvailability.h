// Whether network namespaces can be built here. Lab tests call
// NFU_REQUIRE_LAB() first: without the right (root, a working `ip netns`)
// they are skipped with the reason instead of failing.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace nfulab {

// Empty when the lab can be built; otherwise why not. The probe (adding and
// removing a namespace) runs once per process.
const std::string& LabUnavailableReason();

inline bool LabAvailable() { return LabUnavailableReason().empty(); }

}  // namespace nfulab

#define NFU_REQUIRE_LAB()                                                          \
    do {                                                                           \
        if (!::nfulab::LabAvailable())                                             \
            GTEST_SKIP() << "lab not available: " << ::nfulab::LabUnavailableReason(); \
    } while (0)
