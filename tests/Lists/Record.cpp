/*
 * Gives the static counter listtest::Record::alive its single definition, starting at zero.
 */
#include "ListFixture.h"

int listtest::Record::alive = 0;
