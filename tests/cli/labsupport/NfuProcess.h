// The real nfu program run inside a namespace of the lab, as a person or a
// script runs it: the lab's process runner (lab/LabProcess.h) with its
// standard output and standard error kept apart and an environment of its
// own without display or desktop; optionally standard error on a
// pseudo-terminal and another user.
#pragma once

#include "lab/LabProcess.h"

namespace nfuclitest {

struct NfuRunOptions : nfulab::ProcessOptions {
    NfuRunOptions()
    {
        ownEnvironment = true;
        separateStderr = true;
    }
};

using NfuProcess = nfulab::LabProcess;

}  // namespace nfuclitest
