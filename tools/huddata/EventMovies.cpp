// The road events' HUD movies: a resource gained or lost (data/hud/resflash.fl1src, in the
// five languages) with the demo resources' icons ("ResIconArc<n>", and with a language
// suffix for the police's tickets), quad damage's count-down (quad.fl1src) with its icons
// ("QUADFLASHMATERIALS"), and the crash-cash combo's counter (combo.fl1src) with the names
// of the combos of 2 to 6 (combobanner.fl1src), and the speed camera's photo of each
// driver (driverphoto.fl1src) with the driver's portrait from the driver-select screen.
#include "HudData.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace huddata {

namespace {

const char* const kSuffixes[5] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};
const char* const kGained[5] = {"GAINED", "GAGN\xC3\x89", "ERHALTEN", "GUADAGNATO", "GANADO"};
const char* const kLost[5] = {"LOST", "PERDU", "VERLOREN", "PERSO", "PERDIDO"};

constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kGold = Rgb(250, 210, 30);

// The demo world's four resources (GameWorld.txt): fuel, fish, timber and parcels.
constexpr int kResources = 4;

Canvas ResourceIcon(int index) {
    Canvas c(48, 48);
    switch (index) {
    case 0: // fuel: a red can with its spout
        c.FillRoundRect(10, 12, 28, 32, 4, Rgb(200, 30, 30));
        c.FrameRect(10, 12, 28, 32, 2, Rgb(120, 15, 15));
        c.FillRect(28, 4, 6, 10, Rgb(90, 90, 90));
        c.FillRect(14, 16, 10, 4, Rgb(120, 15, 15));
        c.FillPolygon({14, 24, 34, 40, 34, 36, 18, 24}, Rgb(240, 200, 60));
        break;
    case 1: // fish
        c.FillEllipse(21, 24, 16, 10, Rgb(70, 140, 220));
        c.FillPolygon({34, 24, 46, 13, 46, 35}, Rgb(50, 110, 190));
        c.FillEllipse(12, 21, 2.5f, 2.5f, kBlack);
        c.FillRect(18, 16, 2, 16, Rgb(40, 90, 160));
        break;
    case 2: // timber: three logs stacked
        for (const auto& log : {std::pair<float, float>{13, 34}, {35, 34}, {24, 16}}) {
            c.FillEllipse(log.first, log.second, 10, 10, Rgb(150, 95, 45));
            c.FillEllipse(log.first, log.second, 6.5f, 6.5f, Rgb(225, 185, 120));
            c.FillEllipse(log.first, log.second, 2.5f, 2.5f, Rgb(150, 95, 45));
        }
        break;
    default: // a parcel tied with tape
        c.FillRect(6, 10, 36, 30, Rgb(200, 150, 90));
        c.FrameRect(6, 10, 36, 30, 2, Rgb(130, 90, 45));
        c.FillRect(21, 10, 6, 30, Rgb(235, 220, 150));
        c.FillRect(6, 22, 36, 5, Rgb(235, 220, 150));
        break;
    }
    return c;
}

// The resource flash's disc: green with a plus for a gain, red with a minus for a loss.
Canvas Disc(bool gain) {
    Canvas c(100, 100);
    c.FillEllipse(50, 46, 44, 44, Rgb(250, 250, 250));
    c.FillEllipse(50, 46, 41, 41, gain ? Argb(235, 30, 150, 50) : Argb(235, 185, 30, 30));
    c.FillEllipse(50, 42, 27, 27, Argb(120, 255, 255, 255));
    c.FillEllipse(82, 16, 14, 14, Rgb(250, 250, 250));
    const uint32_t sign = gain ? Rgb(30, 150, 50) : Rgb(185, 30, 30);
    c.FillRect(74, 14, 16, 4, sign);
    if (gain) c.FillRect(80, 8, 4, 16, sign);
    return c;
}

Canvas Word(const std::string& word) {
    Canvas c(100, 22);
    FitText(c, word, 50, 11, 98, 16, kWhite, 2, kBlack);
    return c;
}

// Quad damage's title (190 x 34): "4X" in a burst on a dark red plate.
Canvas QuadTitle() {
    Canvas c(190, 34);
    c.FillRoundRect(20, 2, 150, 30, 10, Argb(225, 90, 10, 10));
    c.FrameRect(22, 4, 146, 26, 2, Rgb(255, 170, 40));
    std::vector<float> burst;
    for (int i = 0; i < 16; ++i) {
        const float a = 3.14159265f * float(i) / 8.0f;
        const float r = (i % 2 == 0) ? 1.0f : 0.62f;
        burst.push_back(95 + 27.0f * r * std::cos(a));
        burst.push_back(17 + 14.0f * r * std::sin(a));
    }
    c.FillPolygon(burst, Rgb(255, 140, 20));
    c.DrawText(kBoldFace, 23, "4X", 95, 17, Rgb(255, 235, 80), 2, Rgb(120, 10, 10));
    // A bolt either side.
    for (float x : {48.0f, 142.0f}) {
        c.FillPolygon({x - 2, 6, x + 6, 6, x + 1, 15, x + 6, 15, x - 5, 29, x - 1, 18, x - 6, 18}, kGold);
    }
    return c;
}

Canvas Trough() {
    Canvas c(144, 12);
    c.FillRoundRect(0, 0, 144, 12, 4, Argb(220, 15, 15, 15));
    c.FrameRect(0, 0, 144, 12, 1, Rgb(200, 200, 200));
    return c;
}

// A quad icon: a lit orb with a white bolt, or a dark one.
Canvas QuadIcon(bool lit) {
    Canvas c(32, 32);
    c.FillEllipse(16, 16, 14, 14, lit ? Rgb(255, 120, 10) : Rgb(80, 80, 80));
    c.FillEllipse(14, 13, 9, 9, lit ? Rgb(255, 200, 60) : Rgb(110, 110, 110));
    c.FillPolygon({17, 5, 11, 17, 16, 17, 13, 27, 22, 13, 17, 13, 20, 5}, lit ? kWhite : Rgb(55, 55, 55));
    return c;
}

// The combo counter's panel, and a count in its level's colour.
Canvas ComboPanel() {
    Canvas c(110, 64);
    c.FillRoundRect(0, 0, 110, 64, 10, Argb(210, 20, 20, 45));
    c.FrameRect(2, 2, 106, 60, 2, kGold);
    c.DrawText(kBoldFace, 12, "COMBO", 55, 11, kGold, 1, kBlack);
    return c;
}

const uint32_t kComboColours[6] = {Rgb(240, 240, 240), Rgb(255, 235, 80), Rgb(255, 195, 50),
                                   Rgb(255, 145, 40),  Rgb(255, 95, 40),  Rgb(255, 45, 45)};

Canvas ComboCount(int n) {
    Canvas c(96, 42);
    c.DrawText(kBoldFace, 34, "x" + std::to_string(n), 48, 21, kComboColours[n - 1], 2, kBlack);
    return c;
}

// A combo's name on a burst of its level's colour.
Canvas ComboName(const std::string& name, int level) {
    Canvas c(177, 60);
    std::vector<float> burst;
    for (int i = 0; i < 24; ++i) {
        const float a = 3.14159265f * float(i) / 12.0f;
        const float r = (i % 2 == 0) ? 1.0f : 0.78f;
        burst.push_back(88.5f + 86.0f * r * std::cos(a));
        burst.push_back(30.0f + 29.0f * r * std::sin(a));
    }
    c.FillPolygon(burst, kComboColours[level - 1]);
    c.FillRoundRect(14, 14, 149, 32, 10, Argb(230, 30, 20, 50));
    FitText(c, name, 88.5f, 30, 140, 22, kWhite, 2, kBlack);
    return c;
}

// The speed camera's photo paper: a white border round the portrait's place (128 x 160,
// 10 in) and the camera's caption on the strip below it.
Canvas PhotoPaper() {
    Canvas c(148, 196, Rgb(246, 244, 236));
    c.FrameRect(0, 0, 148, 196, 1, Rgb(190, 186, 176));
    c.FillRect(9, 9, 130, 162, Rgb(60, 60, 60));
    c.DrawText(kBoldFace, 11, "SPEED CAMERA", 74, 184, Rgb(200, 40, 30));
    return c;
}

// The drivers' photos, by the archive the speed camera asks for and the portrait's file.
const struct {
    const char* archive;
    const char* portrait;
} kDriverPhotos[4] = {{"GBZELVIE", "ZELVIE"}, {"GBAMBREL", "AMBREL"}, {"GBWENK", "WENK"}, {"GBTORNIK", "TORNIK"}};

bool WriteDriverPhotos(Output& out) {
    if (!SavePicture(out, PhotoPaper(), "photo_paper")) return false;
    for (const auto& photo : kDriverPhotos) {
        // The portrait is the driver-select screen's own picture (data/archives/charselect).
        std::string m = MovieManifest(out, photo.archive, "driverphoto", {"photo_paper"});
        m += "picture P2 " + out.sources + "/../archives/charselect/" + photo.portrait + ".png 21\n";
        m += "material IM_2 vs=0 ps=0\nlayer 0 image=P2\n";
        if (!SaveManifest(out, photo.archive, m)) return false;
    }
    return true;
}

} // namespace

bool WriteEventMovies(Output& out) {
    // The resources' icons, plain and with each language's suffix (the tickets ask for
    // the latter).
    for (int n = 0; n < kResources; ++n) {
        const std::string picture = "resicon" + std::to_string(n);
        if (!SavePicture(out, ResourceIcon(n), picture)) return false;
        const std::string m = "# The icon of resource " + std::to_string(n) + ".\npicture RESICONIMG pictures/" + picture +
                              ".png 21\nmaterial ResIcon" + std::to_string(n) + "\nlayer 0 image=RESICONIMG\n";
        if (!SaveManifest(out, "ResIconArc" + std::to_string(n), m)) return false;
        for (const char* suffix : kSuffixes) {
            if (!SaveManifest(out, "ResIconArc" + std::to_string(n) + suffix, m)) return false;
        }
    }
    if (!SavePicture(out, Disc(true), "flash_gain") || !SavePicture(out, Disc(false), "flash_loss") ||
        !SavePicture(out, CratePicture(44), "flash_crate")) {
        return false;
    }
    for (int language = 0; language < 5; ++language) {
        const std::string suffix = kSuffixes[language];
        if (!SavePicture(out, Word(kGained[language]), "flash_gained" + suffix) ||
            !SavePicture(out, Word(kLost[language]), "flash_lost" + suffix) ||
            !SaveManifest(out, "GainFlash" + suffix,
                          MovieManifest(out, "GainFlash" + suffix, "resflash",
                                        {"flash_gain", "flash_gained" + suffix, "flash_crate"})) ||
            !SaveManifest(out, "LossFlash" + suffix,
                          MovieManifest(out, "LossFlash" + suffix, "resflash",
                                        {"flash_loss", "flash_lost" + suffix, "flash_crate"}))) {
            return false;
        }
    }

    // Quad damage: the movie and its icon archive of images quad1a .. quad5i.
    if (!SavePicture(out, QuadTitle(), "quad_title") || !SavePicture(out, Trough(), "quad_trough") ||
        !SavePicture(out, Canvas(8, 8, Rgb(255, 150, 20)), "quad_fill") ||
        !SavePicture(out, QuadIcon(true), "quad_lit") || !SavePicture(out, QuadIcon(false), "quad_out") ||
        !SaveManifest(out, "QUAD_DMG",
                      MovieManifest(out, "QUAD_DMG", "quad", {"quad_title", "quad_trough", "quad_fill"}))) {
        return false;
    }
    std::string icons = "# Quad damage's five icons, lit (a) and out (i).\n";
    for (int k = 1; k <= 5; ++k) {
        icons += "picture quad" + std::to_string(k) + "a pictures/quad_lit.png 21\n";
        icons += "picture quad" + std::to_string(k) + "i pictures/quad_out.png 21\n";
    }
    if (!SaveManifest(out, "QUADFLASHMATERIALS", icons)) return false;

    // The crash-cash combo: its counter and the names of the combos of 2 to 6.
    std::vector<std::string> counter = {"combo_panel"};
    if (!SavePicture(out, ComboPanel(), "combo_panel")) return false;
    for (int n = 1; n <= 6; ++n) {
        counter.push_back("combo_x" + std::to_string(n));
        if (!SavePicture(out, ComboCount(n), counter.back())) return false;
    }
    if (!SaveManifest(out, "crash_combo", MovieManifest(out, "crash_combo", "combo", counter))) return false;
    const struct {
        const char* archive;
        const char* name;
    } combos[5] = {{"dangbmps", "DANG BUMPS!"},
                   {"hickhell", "HICK HELL!"},
                   {"hoedown", "HOEDOWN!"},
                   {"redneck", "REDNECK!"},
                   {"badgravo", "BAD GRAVO!"}};
    for (int i = 0; i < 5; ++i) {
        const std::string picture = std::string("combo_") + combos[i].archive;
        if (!SavePicture(out, ComboName(combos[i].name, i + 2), picture) ||
            !SaveManifest(out, combos[i].archive, MovieManifest(out, combos[i].archive, "combobanner", {picture}))) {
            return false;
        }
    }
    return WriteDriverPhotos(out);
}

} // namespace huddata
