#include "BuiltNames.h"

#include <cstdio>

using namescan::FixedName;
using namescan::Kind;

const std::vector<FixedName>& BuiltNamesTable() {
    static const std::vector<FixedName> table = [] {
        std::vector<FixedName> t;
        // The speed camera's photo of the driver, chosen by the career's character; the
        // cash display plays it with the sound bank.
        for (const char* movie : {"GBZELVIE", "GBAMBREL", "GBWENK", "GBTORNIK"}) {
            t.push_back({Kind::MOVIE, movie, "gameplay/world/GSSpeedCamera.cpp", 0});
            t.push_back({Kind::MOVIE_SOUNDS, movie, "gameplay/world/GSSpeedCamera.cpp", 0});
        }
        // The mission intro pages' logo archives, "SPECIALMISSION<nnn>_<language>", for
        // the demo world's missions 0 to 11.
        for (int mission = 0; mission <= 11; ++mission) {
            for (const char* language : {"ENG", "FRE", "GER", "ITA", "SPA"}) {
                char name[32];
                std::snprintf(name, sizeof name, "SPECIALMISSION%03d_%s", mission, language);
                t.push_back({Kind::ARCHIVE, name, "frontend/GSMissionIntroState.cpp", 0});
            }
        }
        // The final duel's truck's animation script and set ("<base>ANIMS.veh" streamed
        // as its own archive, "<base>_ANM").
        t.push_back({Kind::ARCHIVE, "QuorbelANIMS.veh.arc", "actors/vehicles/GSPlayerTruck.cpp", 0});
        t.push_back({Kind::ARCHIVE, "Quorbel_ANM", "actors/vehicles/GSPlayerTruck.cpp", 0});
        return t;
    }();
    return table;
}
