#include "KnownMissing.h"

#include <strings.h>

using namescan::Kind;

const std::vector<KnownMissing>& KnownMissingTable() {
    // Empty while the demo game tree has every fixed name the game asks for.
    static const std::vector<KnownMissing> table = {};
    return table;
}

const KnownMissing* FindKnownMissing(Kind kind, const std::string& name) {
    for (const KnownMissing& k : KnownMissingTable())
        if (k.kind == kind && strcasecmp(k.name, name.c_str()) == 0) return &k;
    return nullptr;
}
