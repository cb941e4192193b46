// The missions' movies: each mission's win and lose movies in the five languages (a
// banner word that fades in, holds and fades out: data/hud/result.fl1src), the career's
// closing news flashes in the five languages (the same movie over a headline), the
// collection missions' pickup clips and the telephone booths' smash clip
// (data/hud/hitclip.fl1src) and the final duel's
// health bars (data/hud/healthbar.fl1src) with their hit overlays, the driver's face or
// the rival's damage sign (data/hud/healthhit.fl1src).
#include "HudData.h"

#include <string>
#include <vector>

namespace huddata {

namespace {

const char* const kMovieSuffixes[5] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};

// The words of a won and of a lost mission, by language.
const char* const kWonWords[5] = {"MISSION PASSED!", "MISSION R\xC3\x89USSIE !", "MISSION ERF\xC3\x9CLLT!",
                                  "MISSIONE COMPIUTA!", "\xC2\xA1MISI\xC3\x93N CUMPLIDA!"};
const char* const kLostWords[5] = {"MISSION FAILED", "MISSION \xC3\x89" "CHOU\xC3\x89" "E", "MISSION GESCHEITERT",
                                   "MISSIONE FALLITA", "MISI\xC3\x93N FALLIDA"};

// Each mission's win and lose movie names, without the language suffix.
struct ResultPair {
    const char* won;
    const char* lost;
};
const ResultPair kResults[] = {
    {"introwinanim", "introloseanim"},       {"schoolwinanim", "schoolloseanim"},
    {"downhillwinanim", "downhillloseanim"}, {"quorbelwinanim", "quorbelloseanim"},
    {"pubtourwinanim", "pubtourloseanim"},   {"telewinanim", "teleloseanim"},
    {"beerwinanim", "beerloseanim"},         {"SpecialGuestsWinAnim", "SpecialGuestsLoseAnim"},
    {"Mission9pass", "Mission9fail"},        {"Mission10pass", "Mission10fail"},
    {"Mission6pass", "Mission6fail"},        {"Mission3pass", "Mission3fail"},
};

// A wide banner with the word in it: green for a win, red for a loss.
Canvas Banner(const std::string& text, bool won) {
    Canvas c(400, 80);
    c.FillRoundRect(0, 4, 400, 72, 24, won ? Argb(230, 20, 130, 40) : Argb(230, 160, 20, 20));
    c.FrameRect(6, 10, 388, 60, 3, Rgb(250, 210, 30));
    int pixels = 40;
    while (pixels > 12 && Canvas::TextWidth(kBoldFace, pixels, text) > 360) --pixels;
    c.DrawText(kBoldFace, pixels, text, 200, 40, Rgb(255, 255, 255), 2, Rgb(0, 0, 0));
    return c;
}

// The career's closing news flashes (the outro's lists), each a headline under the
// language's word for news.
const char* const kNewsWords[5] = {"NEWS", "INFOS", "NACHRICHTEN", "NOTIZIE", "NOTICIAS"};
struct NewsFlash {
    const char* name;
    const char* headline;
};
const NewsFlash kFlashes[] = {
    {"FLASH_OPEN", "QUORBEL BEATEN!"},      {"FLASH_TOWNS", "THE TOWNS CELEBRATE"},
    {"FLASH_CLOSE1", "ROADS OPEN AGAIN"},    {"FLASH_CLOSE2", "TRADE IS BOOMING"},
    {"FLASH_CLOSE3", "THE JURORS RETIRE"},   {"FLASH_CLOSE4", "A NEW HIGHWAY"},
    {"FLASH_CLOSE5", "THE END"},             {"FLASH_ZELVIE1", "ZELVIE TRIUMPHS"},
    {"FLASH_ZELVIE2", "ZELVIE BUYS A FLEET"}, {"FLASH_ZELVIE3", "ZELVIE FOR MAYOR?"},
    {"FLASH_AMBREL1", "AMBREL TRIUMPHS"},    {"FLASH_WENK1", "WENK TRIUMPHS"},
    {"FLASH_WENK2", "WENK OPENS A DINER"},   {"FLASH_TORNIK1", "TORNIK TRIUMPHS"},
    {"FLASH_TORNIK2", "TORNIK GOES FISHING"},
};

Canvas News(const std::string& word, const std::string& headline) {
    Canvas c(400, 120);
    c.FillRoundRect(0, 0, 400, 120, 12, Argb(235, 240, 235, 215));
    c.FillRect(0, 0, 400, 36, Rgb(30, 30, 60));
    c.DrawText(kBoldFace, 24, word, 200, 18, Rgb(250, 210, 30));
    int pixels = 30;
    while (pixels > 12 && Canvas::TextWidth(kBoldFace, pixels, headline) > 370) --pixels;
    c.DrawText(kBoldFace, pixels, headline, 200, 78, Rgb(20, 20, 20));
    return c;
}

// The pickup clips' pictures: a keg, a medical cross and a star for the guests.
Canvas Keg() {
    Canvas c(64, 64);
    c.FillRoundRect(12, 6, 40, 52, 10, Rgb(150, 90, 30));
    c.FillRect(12, 16, 40, 4, Rgb(90, 90, 90));
    c.FillRect(12, 44, 40, 4, Rgb(90, 90, 90));
    return c;
}

Canvas MedicalCross() {
    Canvas c(64, 64);
    c.FillEllipse(32, 32, 30, 30, Rgb(250, 250, 250));
    c.FillRect(24, 10, 16, 44, Rgb(220, 30, 30));
    c.FillRect(10, 24, 44, 16, Rgb(220, 30, 30));
    return c;
}

Canvas Star() {
    Canvas c(64, 64);
    c.FillPolygon({32, 2, 40, 24, 62, 24, 44, 38, 51, 60, 32, 46, 13, 60, 20, 38, 2, 24, 24, 24}, Rgb(250, 210, 30));
    return c;
}

// The stop and gate clips' tick on a disc of the mission's colour, and the wreck clips'
// flame.
Canvas Tick(uint32_t disc) {
    Canvas c(64, 64);
    c.FillEllipse(32, 32, 30, 30, disc);
    c.FillPolygon({12, 32, 20, 24, 28, 36, 46, 14, 54, 22, 28, 50}, Rgb(250, 250, 250));
    return c;
}

Canvas Flame() {
    Canvas c(64, 64);
    c.FillPolygon({32, 2, 52, 34, 46, 58, 18, 58, 12, 34}, Rgb(240, 110, 20));
    c.FillPolygon({32, 24, 42, 44, 38, 58, 26, 58, 22, 44}, Rgb(250, 220, 60));
    return c;
}

// The bars' frame and fill, a driver's face and the rival's damage sign.
Canvas BarFrame() {
    Canvas c(200, 24);
    c.FillRoundRect(0, 0, 200, 24, 6, Argb(210, 10, 10, 20));
    c.FrameRect(4, 4, 192, 16, 2, Rgb(230, 230, 230));
    return c;
}

Canvas Face(uint32_t colour) {
    Canvas c(32, 32);
    c.FillEllipse(16, 16, 15, 15, colour);
    c.FillEllipse(11, 13, 3, 3, Rgb(20, 20, 20));
    c.FillEllipse(21, 13, 3, 3, Rgb(20, 20, 20));
    c.FillRect(10, 22, 12, 3, Rgb(20, 20, 20));
    return c;
}

Canvas DamageSign() {
    Canvas c(32, 32);
    c.FillPolygon({16, 1, 31, 30, 1, 30}, Rgb(230, 40, 40));
    c.FillRect(14, 10, 4, 11, Rgb(255, 255, 255));
    c.FillRect(14, 24, 4, 4, Rgb(255, 255, 255));
    return c;
}

bool Movie(Output& out, const std::string& archive, const std::string& source,
           const std::vector<std::string>& pictures) {
    return SaveManifest(out, archive, MovieManifest(out, archive, source, pictures));
}

} // namespace

bool WriteMissionMovies(Output& out) {
    for (int language = 0; language < 5; ++language) {
        const std::string won = std::string("result_won") + kMovieSuffixes[language];
        const std::string lost = std::string("result_lost") + kMovieSuffixes[language];
        if (!SavePicture(out, Banner(kWonWords[language], true), won) ||
            !SavePicture(out, Banner(kLostWords[language], false), lost)) {
            return false;
        }
        for (const ResultPair& pair : kResults) {
            if (!Movie(out, std::string(pair.won) + kMovieSuffixes[language], "result", {won}) ||
                !Movie(out, std::string(pair.lost) + kMovieSuffixes[language], "result", {lost})) {
                return false;
            }
        }
    }
    for (const NewsFlash& flash : kFlashes) {
        for (int language = 0; language < 5; ++language) {
            const std::string archive = std::string(flash.name) + kMovieSuffixes[language];
            if (!SavePicture(out, News(kNewsWords[language], flash.headline), "news_" + archive) ||
                !Movie(out, archive, "result", {"news_" + archive})) {
                return false;
            }
        }
    }
    if (!SavePicture(out, Keg(), "pickup_keg") || !SavePicture(out, MedicalCross(), "pickup_cross") ||
        !SavePicture(out, Star(), "pickup_star") || !Movie(out, "BeerCollectionAnim", "hitclip", {"pickup_keg"}) ||
        !Movie(out, "MedicalCollectionAnim", "hitclip", {"pickup_cross"}) ||
        !Movie(out, "SpecialGuestsCollectionAnim", "hitclip", {"pickup_star"})) {
        return false;
    }
    // The school run's and the downhill run's stops, the publicity tour's gates and the
    // destruction missions' wrecks.
    if (!SavePicture(out, Tick(Rgb(240, 190, 20)), "stop_school") ||
        !SavePicture(out, Tick(Rgb(40, 150, 220)), "stop_downhill") ||
        !SavePicture(out, Tick(Rgb(200, 60, 180)), "gate_tour") || !SavePicture(out, Flame(), "wreck_flame") ||
        !Movie(out, "SchoolDropOffAnim", "hitclip", {"stop_school"}) ||
        !Movie(out, "DOWNHILLDROPOFFANIM", "hitclip", {"stop_downhill"}) ||
        !Movie(out, "PubTourCheckpointAnim", "hitclip", {"gate_tour"})) {
        return false;
    }
    // The telephone booth mission's smashed booths burst as the wrecks do.
    for (const char* wreck : {"CensorCollectionAnim", "MonkeyCollectionAnim", "BananaCollectionAnim", "telesmashanim"}) {
        if (!Movie(out, wreck, "hitclip", {"wreck_flame"})) return false;
    }
    if (!SavePicture(out, BarFrame(), "health_frame") ||
        !SavePicture(out, Canvas(8, 8, Rgb(60, 220, 60)), "health_fill_player") ||
        !SavePicture(out, Canvas(8, 8, Rgb(230, 60, 40)), "health_fill_rival") ||
        !Movie(out, "player_health", "healthbar", {"health_frame", "health_fill_player"}) ||
        !Movie(out, "health_bar", "healthbar", {"health_frame", "health_fill_rival"}) ||
        !SavePicture(out, DamageSign(), "health_damage") || !Movie(out, "rival_dmg", "healthhit", {"health_damage"})) {
        return false;
    }
    // The four demo drivers' faces, in their portraits' colours.
    const struct {
        const char* name;
        uint32_t colour;
    } faces[] = {{"zelvie", Rgb(200, 90, 160)},
                 {"ambrel", Rgb(90, 160, 220)},
                 {"wenk", Rgb(120, 200, 90)},
                 {"tornik", Rgb(230, 200, 60)}};
    for (const auto& face : faces) {
        const std::string picture = std::string("health_face_") + face.name;
        if (!SavePicture(out, Face(face.colour), picture) ||
            !Movie(out, std::string("health_") + face.name, "healthhit", {picture})) {
            return false;
        }
    }
    return true;
}

} // namespace huddata
