#include "KnownMissing.h"

#include <strings.h>

using namescan::Kind;

const std::vector<KnownMissing>& KnownMissingTable() {
    // Names the game asks for that the demo data may lack for a while (each with what
    // makes it); empty while every fixed name is there.
    static const std::vector<KnownMissing> table = {
    };
    return table;
}

const KnownMissing* FindKnownMissing(Kind kind, const std::string& name) {
    for (const KnownMissing& k : KnownMissingTable())
        if (k.kind == kind && strcasecmp(k.name, name.c_str()) == 0) return &k;
    return nullptr;
}
