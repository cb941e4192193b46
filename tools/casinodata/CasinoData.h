#pragma once
// casinodata: the casino's generated demo data. Into one output folder it writes the
// pictures (pictures/*.png), the result movies' sources (movies/*.fl1src) and one
// archive manifest for each casino archive (<ARCHIVE>.manifest, read by tools/arcwriter):
//
//   DECK1 ... DECK5           the card pictures of the five decks (60 x 90 cards, in the
//                             games' picture names: IMG_CARD_BACK, IMG_CARD_FLIP1-3,
//                             IMG_CARD_FRONT, the jokers, IMG_NUM_2 ... IMG_NUM_A, the
//                             suit icons and their J, Q, K and A pictures, and the snap
//                             pictures IMG_CARD_SNAP1-10)
//   Snap, REDDOG, HILO, POKER, POKERWILD, BLACKJACK
//                             each game's table, help banner and odds panel
//   CASINOCP                  the control panel's 15 button pictures and its two fonts
//   CASINOHELPPAL             the help page's frame and arrows
//   <movie>, <movie>_FRE ...  each result movie in the five languages, its caption
//                             from the captions file
//
// Every name written is listed in the file "written.txt" of the output folder.

#include "Canvas.h"

#include <string>
#include <vector>

namespace casinodata {

constexpr const char* kBoldFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kCondensedFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
constexpr const char* kMonoFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

struct Output {
    std::string folder;
    std::string error;
    std::vector<std::string> manifests; // archive names, in the order written
};

// pictures/<name>.png
bool SavePicture(Output& out, const Canvas& canvas, const std::string& name);
// A file under the folder.
bool SaveText(Output& out, const std::string& relative, const std::string& text);
// <archive>.manifest, remembered in the list.
bool SaveManifest(Output& out, const std::string& archive, const std::string& text);

bool WriteDecks(Output& out);
bool WriteTables(Output& out);
// The captions file: one movie a line, "name colour | ENG | FRE | GER | ITA | SPA".
bool WriteMovies(Output& out, const std::string& captionsPath);

} // namespace casinodata
