#include "KnownMissing.h"

#include <strings.h>

using namescan::Kind;

const std::vector<KnownMissing>& KnownMissingTable() {
    static const std::vector<KnownMissing> table = {
        // The spoken road-event tips: their tip records in gamescripts/GameWorld.txt and their
        // speech banks (speechbank) are not in the demo world yet.
        {Kind::TIP, "BikerAttack", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "BikerGrabload", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "BikeShake", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "CopArrest", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "CopEscaped", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "CopPullOver", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "HoboDanger", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "HoboDest", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "HoboOn", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "TipBusted", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "TipCopsA", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "TipCopsW", "its tip record and speech bank are not in the demo world yet"},
        {Kind::TIP, "TipCrimsBust", "its tip record and speech bank are not in the demo world yet"},
    };
    return table;
}

const KnownMissing* FindKnownMissing(Kind kind, const std::string& name) {
    for (const KnownMissing& k : KnownMissingTable())
        if (k.kind == kind && strcasecmp(k.name, name.c_str()) == 0) return &k;
    return nullptr;
}
