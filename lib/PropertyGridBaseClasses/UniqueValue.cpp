/*
 * Tests a candidate against the whole pool and rescans after each step, until no other property
 * with the same label shows that number. It only computes: the caller has to store the result.
 */
#include "PropertyGridBaseClasses/UniqueValue.h"

#include "Object/NumberText.h"
#include "Object/Pool.h"

namespace {

// The property's own current value is no clash, and objects without that label are passed over.
bool TakenByAnother(const bxPool& pool, const bxProperty* self, int64_t candidate)
{
    for (const bxObjectWithProperties* object : pool.GetObjects()) {
        const bxProperty* other = object->GetProperty(self->GetLabel());
        if (!other || other == self)
            continue;
        if (bxReadLeadingInteger(other->GetValueAsString(0)) == candidate)
            return true;
    }
    return false;
}

}  // namespace

int64_t bxFindUniqueValue(const bxPool& pool, const bxProperty* self, int64_t candidate, bool upward,
                          int64_t minimum, int64_t maximum)
{
    // In the range 1..4, going upward from 3 with 3 and 4 taken, the candidates are 3, 4 and then
    // 1. When minimum equals maximum the loop does not run and the candidate comes back untested.
    const int64_t attempts = maximum - minimum;  // exact: both fit in 33 bits
    for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
        if (!TakenByAnother(pool, self, candidate))
            return candidate;
        if (upward)
            candidate = candidate + 1 > maximum ? minimum : candidate + 1;
        else
            candidate = candidate - 1 < minimum ? maximum : candidate - 1;
    }
    return candidate;
}
