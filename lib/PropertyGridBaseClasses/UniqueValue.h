// Makes an integer value unique among the same-labelled properties of all
// objects in a pool: on a clash it steps on (upward or downward, wrapping at
// the range ends) and scans again, and gives up after (maximum - minimum)
// attempts with the candidate it has then.
#pragma once

#include <cstdint>

class bxPool;
class bxProperty;

int64_t bxFindUniqueValue(const bxPool& pool, const bxProperty* self, int64_t candidate, bool upward,
                          int64_t minimum, int64_t maximum);
