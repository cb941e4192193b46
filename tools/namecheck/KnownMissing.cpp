#include "KnownMissing.h"

#include <strings.h>

using namescan::Kind;

const std::vector<KnownMissing>& KnownMissingTable() {
    static const std::vector<KnownMissing> table = {
        // The spoken road-event tips: their tip records in gamescripts/GameWorld.txt and their
        // speech banks (speechbank) come with the tips and cast work (branch f73-tips).
        {Kind::TIP, "BikerAttack", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "BikerGrabload", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "BikeShake", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "CopArrest", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "CopEscaped", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "CopPullOver", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "HoboDanger", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "HoboDest", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "HoboOn", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "TipBusted", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "TipCopsA", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "TipCopsW", "f73-tips: its tip record and speech bank"},
        {Kind::TIP, "TipCrimsBust", "f73-tips: its tip record and speech bank"},
    };
    return table;
}

const KnownMissing* FindKnownMissing(Kind kind, const std::string& name) {
    for (const KnownMissing& k : KnownMissingTable())
        if (k.kind == kind && strcasecmp(k.name, name.c_str()) == 0) return &k;
    return nullptr;
}
