// Test programs of the window's code reach the user as the program does:
// through the toolkit's boxes and dialogs, unless a test installs its own.
#include "app/ToolkitUserInterface.h"

namespace {

const bool g_Installed = [] {
    bxToolkitUserInterface::Install();
    return true;
}();

}  // namespace
