// Gives the whole test process a network namespace of its own, with only its
// loopback interface, brought up. Test executables run side by side, and each
// endpoint they make binds UDP port 6464: in one shared namespace the second
// would find the port held, as a second copy of the program does. Called
// first thing in main, before any thread exists, so every thread inherits it.
#pragma once

#include <string>

namespace nfutest {

// False, with the reason, when the system does not allow it; the process then
// stays where it is (under scripts/isolated, a namespace of the test run).
bool EnterPrivateNetworkNamespace(std::string* why = nullptr);

}  // namespace nfutest
