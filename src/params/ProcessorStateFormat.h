#pragma once

// The reading side of the processor state: the guards of a stored block, the
// upgrade of older layouts and the three restore steps. The writing side is
// StateVersion::createStateTree.

#include "params/StateBlockGuards.h"
#include "params/StateRestore.h"
#include "params/StateUpgrade.h"
