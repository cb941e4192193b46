#pragma once
// The fixed names the demo game tree does not have yet, each with what is to make it.
// namecheck reports them without failing; an entry whose name is there is reported so
// that it can be taken out.

#include "NameScan.h"

#include <string>
#include <vector>

struct KnownMissing {
    namescan::Kind kind;
    const char* name;
    const char* madeBy;
};

const std::vector<KnownMissing>& KnownMissingTable();
// The entry for a name (compared ignoring case), or null.
const KnownMissing* FindKnownMissing(namescan::Kind kind, const std::string& name);
