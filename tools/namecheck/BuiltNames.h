#pragma once
// The data names the game builds or chooses at run time (formatted, or picked by a
// switch) that the source scan cannot see, but that the demo game tree must hold all the
// same: namecheck checks each like a fixed name, at the place that asks for it.

#include "NameScan.h"

#include <vector>

// Each with the source file that builds the name (line 0: the name is not written out
// whole there).
const std::vector<namescan::FixedName>& BuiltNamesTable();
