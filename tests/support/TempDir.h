// The folder for temporary files: TMPDIR (scripts/isolated gives each run a
// private one), else /tmp.
#pragma once

#include <cstdlib>
#include <string>

namespace nfutest {

inline std::string TempDir()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// A template for mkstemp() or mkdtemp() in that folder: <TempDir>/<prefix>XXXXXX.
inline std::string TempTemplate(const std::string& prefix) { return TempDir() + "/" + prefix + "XXXXXX"; }

}  // namespace nfutest
