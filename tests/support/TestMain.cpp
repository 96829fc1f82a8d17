// Test main: moves the process into a network namespace of its own, starts
// the toolkit, turns its assertions into test failures (tests that expect one
// use AssertCapture) and runs every test.
#include "support/PrivateNetwork.h"
#include "support/ToolkitSession.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    nfutest::EnterPrivateNetworkNamespace();
    testing::InitGoogleTest(&argc, argv);
    nfutest::ToolkitSession session(argc, argv);
    nfutest::SetDefaultAssertSink([](const nfutest::AssertRecord& r) {
        ADD_FAILURE_AT(r.file.utf8_str(), r.line)
            << "toolkit assertion \"" << r.condition << "\" failed in " << r.function << ": " << r.message;
    });
    return RUN_ALL_TESTS();
}
