// The HUD movies' pictures and manifests: the cash icon ("left_title"), the delivery clip
// ("right_title"), the mission countdown in five languages ("potWarning_<lang>") and
// the turbo meter ("turbo"), the hobo's panel and balance gauge ("hobometer",
// "hobogauge"), the driving state's start countdown ("CountdownFlash") and the speed
// camera's warning in five languages ("SPEEDTRAP_<lang>").
// Their FL1 sources are data/hud/*.fl1src.
#include "HudData.h"

#include <cstdio>
#include <string>
#include <vector>

namespace huddata {

namespace {

// Draws the HUD movies' pictures in code and describes each movie archive in a manifest that names
// them. The drawing helpers only return a Canvas; WriteMovies saves each one under a "movie_" name
// and then lists those names for MovieManifest, which numbers them by position. Some pictures
// serve several archives, such as the meter, its fill, the panel and the digits, so a change to
// one shows in all of those. The first save that fails ends the run with false.
constexpr uint32_t kGold = Rgb(250, 210, 30);

Canvas Coin() {
    Canvas c(32, 32);
    // The darker disc of radius 15 goes first, so the gold one of radius 13 leaves a rim two
    // pixels wide.
    c.FillEllipse(16, 16, 15, 15, Rgb(150, 100, 10));
    c.FillEllipse(16, 16, 13, 13, kGold);
    c.DrawText(kBoldFace, 18, "$", 16, 16, Rgb(150, 100, 10));
    return c;
}

Canvas Panel() {
    Canvas c(200, 60);
    c.FillRoundRect(0, 0, 200, 60, 12, Argb(230, 20, 40, 90));
    c.FrameRect(3, 3, 194, 54, 2, kGold);
    // A small truck and a clock face: the delivery against the time.
    c.FillRect(20, 22, 40, 18, Rgb(220, 220, 220));
    c.FillRect(60, 28, 16, 12, Rgb(220, 220, 220));
    c.FillEllipse(30, 42, 5, 5, Rgb(30, 30, 30));
    c.FillEllipse(68, 42, 5, 5, Rgb(30, 30, 30));
    // The clock's hands meet near its centre (115, 30): one runs up and the other right, which
    // reads as three o'clock.
    c.FillEllipse(115, 30, 16, 16, Rgb(240, 240, 240));
    c.FillRect(114, 18, 2, 13, Rgb(20, 20, 20));
    c.FillRect(115, 29, 10, 2, Rgb(20, 20, 20));
    return c;
}

Canvas Tick() {
    Canvas c(40, 40);
    c.FillPolygon({4, 20, 12, 12, 18, 20, 32, 4, 38, 10, 18, 34}, Rgb(60, 220, 60));
    return c;
}

Canvas Cross() {
    Canvas c(40, 40);
    c.FillPolygon({4, 10, 10, 4, 36, 30, 30, 36}, Rgb(230, 40, 40));
    c.FillPolygon({30, 4, 36, 10, 10, 36, 4, 30}, Rgb(230, 40, 40));
    return c;
}

Canvas Word(const std::string& text) {
    Canvas c(200, 40);
    c.FillRoundRect(0, 2, 200, 36, 16, Argb(220, 120, 10, 10));
    // The type starts at 26 pixels and shrinks until the word fits in 180 of the 200 pixels, which
    // leaves about 10 on each side. It stops at 10 pixels, and a word still too wide then is drawn
    // all the same.
    int pixels = 26;
    while (pixels > 10 && Canvas::TextWidth(kBoldFace, pixels, text) > 180) --pixels;
    c.DrawText(kBoldFace, pixels, text, 100, 20, Rgb(255, 255, 255), 1, Rgb(0, 0, 0));
    return c;
}

Canvas Digit(int n) {
    Canvas c(40, 40);
    c.DrawText(kBoldFace, 30, std::to_string(n), 20, 20, Rgb(255, 255, 255), 2, Rgb(0, 0, 0));
    return c;
}

// A warning sign: a red ring with a camera's body and lens in it.
Canvas CameraSign() {
    Canvas c(60, 60);
    // Later shapes cover earlier ones: the white disc of radius 23 on the red one of radius 29
    // leaves a ring six pixels wide, and the lens must come after the body.
    c.FillEllipse(30, 30, 29, 29, Rgb(220, 30, 30));
    c.FillEllipse(30, 30, 23, 23, Rgb(250, 250, 250));
    c.FillRoundRect(14, 22, 32, 20, 4, Rgb(30, 30, 30));
    c.FillRect(24, 18, 12, 5, Rgb(30, 30, 30));
    c.FillEllipse(30, 32, 7, 7, Rgb(200, 200, 200));
    c.FillEllipse(30, 32, 4, 4, Rgb(30, 30, 30));
    return c;
}

Canvas MeterFrame() {
    Canvas c(100, 40);
    // Only the empty meter is drawn here. Its bar is the separate flat picture "movie_fill",
    // listed after this one in the manifests.
    c.FillRoundRect(0, 0, 100, 40, 8, Argb(200, 10, 10, 20));
    c.FrameRect(6, 10, 88, 20, 2, Rgb(230, 230, 230));
    c.DrawText(kBoldFace, 9, "TURBO", 50, 6, Rgb(250, 150, 30));
    return c;
}

} // namespace

bool WriteMovies(Output& out) {
    if (!SavePicture(out, Coin(), "movie_coin") || !SavePicture(out, Panel(), "movie_panel") ||
        !SavePicture(out, Tick(), "movie_tick") || !SavePicture(out, Cross(), "movie_cross") ||
        !SavePicture(out, MeterFrame(), "movie_meter") || !SavePicture(out, Canvas(8, 8, Rgb(250, 150, 30)), "movie_fill")) {
        return false;
    }
    // The order in each list matters, because MovieManifest names the pictures by position: in
    // "right_title" the panel becomes P1, the tick P2 and the cross P3.
    if (!SaveManifest(out, "left_title", MovieManifest(out, "left_title", "left_title", {"movie_coin"})) ||
        !SaveManifest(out, "right_title",
                      MovieManifest(out, "right_title", "right_title", {"movie_panel", "movie_tick", "movie_cross"})) ||
        !SaveManifest(out, "turbo", MovieManifest(out, "turbo", "turbo", {"movie_meter", "movie_fill"})) ||
        !SaveManifest(out, "hobometer", MovieManifest(out, "hobometer", "hobometer", {"movie_panel"})) ||
        !SaveManifest(out, "hobogauge", MovieManifest(out, "hobogauge", "hobogauge", {"movie_meter", "movie_fill"}))) {
        return false;
    }
    // Counts down, so the digits stand in the list as 10, 9 and so on to 1. The names are kept for
    // the five language manifests below, while each picture is saved just once.
    std::vector<std::string> digits;
    for (int n = 10; n >= 1; --n) {
        digits.push_back("movie_digit" + std::to_string(n));
        if (!SavePicture(out, Digit(n), digits.back())) return false;
    }
    const char* const suffixes[5] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};
    // In the same order as the suffixes, since one index picks both. The escapes are UTF-8 bytes;
    // a hex escape swallows any hex digits after it, but the R and the P here are none, so the
    // literal need not be split.
    const char* const words[5] = {"HURRY!", "VITE !", "SCHNELL!", "PRESTO!", "\xC2\xA1R\xC3\x81PIDO!"};
    for (int language = 0; language < 5; ++language) {
        const std::string archive = std::string("potWarning") + suffixes[language];
        if (!SavePicture(out, Word(words[language]), "movie_word" + std::string(suffixes[language]))) return false;
        // The word goes first and is P1, so the digit n is P(12 - n): 10 is P2 and 1 is P11.
        std::vector<std::string> pictures = {"movie_word" + std::string(suffixes[language])};
        pictures.insert(pictures.end(), digits.begin(), digits.end());
        if (!SaveManifest(out, archive, MovieManifest(out, archive, "potWarning", pictures))) return false;
    }
    // The driving state's start countdown: 3, 2, 1 and "GO!".
    if (!SavePicture(out, Word("GO!"), "movie_go")) return false;
    // Uses digit pictures saved by the loop above, here as P1 to P3 for 3, 2 and 1, with "GO!" as
    // P4.
    if (!SaveManifest(out, "CountdownFlash",
                      MovieManifest(out, "CountdownFlash", "CountdownFlash",
                                    {"movie_digit3", "movie_digit2", "movie_digit1", "movie_go"}))) {
        return false;
    }
    // The speed camera's warning in each language: the camera sign and the word.
    if (!SavePicture(out, CameraSign(), "movie_camsign")) return false;
    // French and Spanish share a word, yet each language still gets a picture of its own, because
    // the file name carries the suffix.
    const char* const trapWords[5] = {"SPEED CAMERA", "RADAR", "BLITZER", "AUTOVELOX", "RADAR"};
    for (int language = 0; language < 5; ++language) {
        const std::string archive = std::string("SPEEDTRAP") + suffixes[language];
        const std::string word = "movie_trap" + std::string(suffixes[language]);
        if (!SavePicture(out, Word(trapWords[language]), word) ||
            !SaveManifest(out, archive, MovieManifest(out, archive, "SPEEDTRAP", {"movie_camsign", word}))) {
            return false;
        }
    }
    return true;
}

} // namespace huddata
