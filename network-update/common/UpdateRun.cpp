/*
 * Maps an update outcome to a fixed text code, with "unknown" for a value that matches no case.
 */
#include "common/UpdateRun.h"

const char* bxUpdateOutcomeCode(bxUpdateOutcome outcome)
{
    switch (outcome) {
    case bxUpdateOutcome::Updated:
        return "updated";
    case bxUpdateOutcome::Unconfirmed:
        return "unconfirmed";
    case bxUpdateOutcome::NotSuitable:
        return "not-suitable";
    case bxUpdateOutcome::Failed:
        return "failed";
    case bxUpdateOutcome::NotTried:
        return "not-tried";
    case bxUpdateOutcome::Interrupted:
        return "interrupted";
    }
    return "unknown";
}
