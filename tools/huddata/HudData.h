#pragma once
// huddata: the HUD's generated demo data. Into one output folder it writes the pictures
// (pictures/*.png) and one archive manifest for each HUD archive (<ARCHIVE>.manifest,
// read by tools/arcwriter); the movies' sources are data/hud/*.fl1src:
//
//   MapGeneral                the map icons IMG_MAPTRAFFIC, IMG_MAPTARGET,
//                             IMG_MAPTARGET_FAR, IMG_MAPICON, IMG_MAPPLAYER and the
//                             mask material MAPMASK1 (picture on its first layer, a
//                             round mask on its second)
//   DIAL1 ... DIAL4, generic_speedo
//                             the speedometers: SPEEDO, NEEDLE, DAMAGE, MAPTRIM and the
//                             "DialsOffset" layout
//   <A>-<B>                   the journey maps between the demo towns (BoundsFile and
//                             IMG_MAP; "AA-BB" also holds a world map)
//   miss0map ... miss11map    each mission's map, and GVX, the map a launch falls back to
//   GVX                       when its route map is missing (as the journey maps)
//   left_title                the cash icon's movie
//   right_title               the delivery clip's movie
//   potWarning_ENG ... _SPA   the mission countdown, its word in each language
//   turbo                     the turbo meter
//   PARKING_<lang>, Park_Passed_<lang>, Park_Failed_<lang>, bonus_lost_<lang>
//                             the arrival's banners (data/hud/banner.fl1src)
//   CITYOPTSLOGO_<lang>       the town options' logo
//   SummaryScreen, ParkingBox the summary's plates and icon, the parking box
//   GAMEPAUSEDLOGO_<language> the pause menu's logo (material "logo")
//   SATNAV_<driver>           the journey planner's MAP, ICON_<driver>, ICON_<town tag>
//   RT_<a>_<b>                a route's ROUTE and LOGO, for each ordered pair of towns
//   BONUSMENU_<language>      ICON_0-2, TEXT_0-2, SELECT, TITLE
//   COMB_<a>_<b>, SNBaseMap   the full-screen map's route picture (material MAP)
//   PLAYERICON_<driver>       the full-screen map's player icon (material ICON_<driver>)
//   <result>_<lang>           each mission's win and lose movies (MissionMovies.cpp)
//   FLASH_<name>_<lang>       the career's closing news flashes
//   BeerCollectionAnim, MedicalCollectionAnim, SpecialGuestsCollectionAnim
//                             the collection missions' pickup clips
//   SchoolDropOffAnim, DOWNHILLDROPOFFANIM, PubTourCheckpointAnim
//                             the drop-off missions' stop clips and the tour's gate clip
//   CensorCollectionAnim, MonkeyCollectionAnim, BananaCollectionAnim
//                             the destruction missions' wreck clips
//   telesmashanim             the telephone booth mission's smash clip
//   player_health, health_bar, health_<driver>, rival_dmg
//                             the final duel's health bars and their hit overlays
//   Police_warn_<lang>, Biker_warn_<lang>
//                             the chases' warnings (data/hud/chasewarn.fl1src)
//   Police_<lang>, policeFlashMaterials
//                             the police chase's meter and the material "arrow" of its
//                             pointer
//   Bikers_<lang>             the biker chase's grab meter
//   pink_fine_<lang>, pink_warning_<lang>, confiscated_<lang>
//                             the police's tickets: a fine, a warning, confiscated cargo
//   GainFlash_<lang>, LossFlash_<lang>
//                             a resource gained or lost (the resource's icon bound in)
//   ResIconArc<n>, ResIconArc<n>_<lang>
//                             the demo resources' icons (material "ResIcon<n>"), for
//                             the flashes and, with the language, for the tickets
//   QUAD_DMG, QUADFLASHMATERIALS
//                             quad damage's count-down and its icons quad1a .. quad5i
//   crash_combo, dangbmps, hickhell, hoedown, redneck, badgravo
//                             the crash-cash combo's counter and the names of combos
//                             of 2 to 6
//   GBZELVIE, GBAMBREL, GBWENK, GBTORNIK
//                             the speed camera's photo of each driver (the portrait of
//                             data/archives/charselect on a photo's paper)
//
// Every name written is listed in the file "written.txt" of the output folder.

#include "Canvas.h"

#include <string>
#include <vector>

namespace huddata {

using casinodata::Argb;
using casinodata::Canvas;
using casinodata::Rgb;

constexpr const char* kBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Output {
    std::string folder;
    std::string sources; // the folder of the movies' sources
    std::string error;
    std::vector<std::string> manifests;
};

// pictures/<name>.png
bool SavePicture(Output& out, const Canvas& canvas, const std::string& name);
// A movie's manifest: the FL1 file compiled from data/hud/<source>.fl1src and the
// materials IM_1 .. IM_n from the named pictures.
std::string MovieManifest(const Output& out, const std::string& archive, const std::string& source,
                          const std::vector<std::string>& pictures);
// A plain wooden crate, size x size (what a movie shows where a cargo's icon goes).
Canvas CratePicture(int size);
// The text centred on (cx, cy) in the bold face, at `pixels` or smaller (down to 8) so
// that it fits `maxWidth`.
void FitText(Canvas& canvas, const std::string& text, float cx, float cy, float maxWidth, int pixels,
             uint32_t colour, int outline = 0, uint32_t outlineColour = 0);
bool SaveText(Output& out, const std::string& relative, const std::string& text);
bool SaveManifest(Output& out, const std::string& archive, const std::string& text);

// The map icons and mask, the speedometers and the journey maps.
bool WriteMapAndDials(Output& out);
// The four movies' pictures and manifests.
bool WriteMovies(Output& out);
// The pause logo, the journey planner's and the full-screen map's pictures.
bool WritePauseAndSatNav(Output& out);

// The arrival's banners, parking box, summary plates and town options' logo.
bool WriteArrival(Output& out);

// The missions' result movies, pickup clips and the final duel's health bars.
bool WriteMissionMovies(Output& out);

// The police and biker chases' warnings and meters, the police's arrow and tickets.
bool WriteChaseMovies(Output& out);

// The resource flashes with the resources' icons, quad damage's count-down and icons,
// the crash-cash combo's counter and names, and the speed camera's photos of the drivers.
bool WriteEventMovies(Output& out);

// The demo towns' short names, in the order of the journey maps.
const std::vector<std::string>& TownTags();

} // namespace huddata
