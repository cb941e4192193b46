// The chases' movies: the police's and the bikers' warnings (data/hud/chasewarn.fl1src),
// the police chase's meter (policemeter.fl1src) with its pointer's material "arrow" in
// "policeFlashMaterials", the biker chase's grab meter (bikerhud.fl1src) and the police's
// tickets (fine.fl1src for a fine or a warning, confiscated.fl1src for confiscated
// cargo), each in the five languages.
#include "HudData.h"

#include <cmath>
#include <string>
#include <vector>

namespace huddata {

namespace {

const char* const kSuffixes[5] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};

// The words of the chases' movies, by language (UTF-8).
struct ChaseWords {
    const char* police;      // the police's warning
    const char* bikers;      // the bikers' warning
    const char* escape;      // the meter's escape end
    const char* caught;      // the meter's caught end
    const char* escaped;     // the banner of an escape
    const char* busted;      // the banner of a capture
    const char* hijacker;    // the grab meter's title
    const char* swerve;      // the grab meter's hint
    const char* cargoLost;   // the banner of a stolen crate
    const char* header;      // the ticket's header
    const char* fined;       // the stamps: a fine, a warning, confiscated cargo
    const char* warning;
    const char* confiscated;
};

const ChaseWords kWords[5] = {
    {"POLICE!", "BIKERS!", "ESCAPE", "BUSTED", "ESCAPED!", "BUSTED!", "HIJACKER!", "SWERVE TO SHAKE HIM OFF",
     "CARGO LOST!", "POLICE", "FINED", "WARNING", "CONFISCATED"},
    {"POLICE !", "MOTARDS !", "FUITE", "ARR\xC3\x8AT", "\xC3\x89VAD\xC3\x89 !", "ARR\xC3\x8AT\xC3\x89 !", "PIRATE !",
     "ZIGZAGUEZ POUR LE SEMER", "CARGAISON PERDUE !", "POLICE", "AMENDE", "AVERTISSEMENT", "CONFISQU\xC3\x89"},
    {"POLIZEI!", "ROCKER!", "FLUCHT", "FESTNAHME", "ENTKOMMEN!", "ERWISCHT!", "R\xC3\x84UBER!",
     "SCHLINGERN, UM IHN ABZUWERFEN", "LADUNG WEG!", "POLIZEI", "BUSSGELD", "VERWARNUNG", "BESCHLAGNAHMT"},
    {"POLIZIA!", "MOTOCICLISTI!", "FUGA", "ARRESTO", "SEMINATI!", "BECCATO!", "PIRATA!", "SBANDA PER SCROLLARLO",
     "CARICO PERSO!", "POLIZIA", "MULTA", "AVVERTIMENTO", "CONFISCATO"},
    {"\xC2\xA1POLIC\xC3\x8D" "A!", "\xC2\xA1MOTEROS!", "FUGA", "ARRESTO", "\xC2\xA1" "ESCAPASTE!", "\xC2\xA1" "ATRAPADO!",
     "\xC2\xA1" "ASALTANTE!", "ZIGZAGUEA PARA QUIT\xC3\x81RTELO", "\xC2\xA1" "CARGA PERDIDA!", "POLIC\xC3\x8D" "A",
     "MULTA", "ADVERTENCIA", "CONFISCADO"},
};

constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kGold = Rgb(250, 210, 30);

// A lamp's light: soft rings growing brighter to a white-hot centre.
Canvas Lamp(uint32_t r, uint32_t g, uint32_t b) {
    Canvas c(56, 26);
    for (int ring = 0; ring < 6; ++ring) {
        const float k = float(ring) / 5.0f;
        c.FillEllipse(28, 13, 27 - 19 * k, 12 - 7.5f * k, Argb(uint32_t(90 + 165 * k), r, g, b));
    }
    c.FillEllipse(28, 13, 6, 4, Argb(255, 255, 255, 255));
    return c;
}

// A warning's panel (190 x 76): a dark plate with the two lamps' housings on top and the
// word.
Canvas WarningPanel(const std::string& word, bool police) {
    Canvas c(190, 76);
    c.FillRoundRect(0, 0, 190, 76, 12, police ? Argb(230, 14, 22, 70) : Argb(230, 45, 24, 8));
    c.FrameRect(3, 3, 184, 70, 2, police ? Rgb(210, 215, 235) : Rgb(250, 150, 30));
    if (police) {
        // The light bar: a red lens and a blue one either side of a chrome middle.
        c.FillRoundRect(20, 4, 150, 24, 8, Rgb(60, 60, 66));
        c.FillRoundRect(27, 7, 52, 18, 6, Rgb(110, 20, 20));
        c.FillRoundRect(111, 7, 52, 18, 6, Rgb(20, 30, 120));
        c.FillRect(83, 10, 24, 12, Rgb(170, 175, 185));
    } else {
        // Two headlamps in chrome rings.
        for (float x : {52.0f, 138.0f}) {
            c.FillEllipse(x, 16, 18, 11, Rgb(170, 175, 185));
            c.FillEllipse(x, 16, 13, 7, Rgb(80, 70, 30));
        }
    }
    FitText(c, word, 95, 51, 176, 28, kWhite, 2, kBlack);
    return c;
}

// The police meter's panel (186 x 64): the bar, green at the escape end and red at the
// caught end, with a tick at its middle, under the two ends' words.
Canvas MeterPanel() {
    Canvas c(186, 64);
    c.FillRoundRect(0, 0, 186, 64, 12, Argb(215, 12, 20, 55));
    c.FrameRect(2, 2, 182, 60, 2, Rgb(200, 205, 225));
    c.FillRoundRect(39, 36, 108, 20, 5, Rgb(15, 15, 20));
    for (int x = 43; x < 143; ++x) {
        const float t = float(x - 43) / 99.0f;
        const float red = t < 0.5f ? 40 + 400 * t : 240 - 20 * (t - 0.5f);
        const float green = t < 0.5f ? 220 : 220 - 360 * (t - 0.5f);
        const float blue = t < 0.5f ? 60 - 40 * t : 40 - 20 * (t - 0.5f);
        c.FillRect(float(x), 39, 1, 14, Rgb(uint32_t(red), uint32_t(green), uint32_t(blue)));
    }
    c.FillRect(92, 34, 2, 24, kWhite);
    return c;
}

Canvas MeterWord(const std::string& word, uint32_t colour) {
    Canvas c(84, 22);
    FitText(c, word, 42, 11, 82, 16, colour, 2, kBlack);
    return c;
}

Canvas Glow() {
    Canvas c(88, 26);
    c.FillRoundRect(0, 0, 88, 26, 9, Argb(110, 255, 255, 255));
    c.FrameRect(1, 1, 86, 24, 2, Argb(230, 255, 255, 255));
    return c;
}

// A banner over the meter: the outcome's word on its colour.
Canvas Banner(int width, int height, const std::string& word, uint32_t colour, int pixels) {
    Canvas c(width, height);
    c.FillRoundRect(0, 0, float(width), float(height), 12, colour);
    c.FrameRect(4, 4, float(width - 8), float(height - 8), 3, kGold);
    FitText(c, word, float(width) / 2, float(height) / 2, float(width - 20), pixels, kWhite, 2, kBlack);
    return c;
}

// The pointer under the meter: a yellow arrowhead pointing up, outlined in black.
Canvas Arrow() {
    Canvas c(20, 22);
    c.FillPolygon({10, 0, 20, 14, 14, 14, 14, 22, 6, 22, 6, 14, 0, 14}, kBlack);
    c.FillPolygon({10, 3, 17, 12.5f, 12.5f, 12.5f, 12.5f, 20.5f, 7.5f, 20.5f, 7.5f, 12.5f, 3, 12.5f},
                  Rgb(255, 220, 40));
    return c;
}

// The grab meter's panel: the title, the hint, and the trough that the chase's bar fills
// towards the crate (x 33 to 147, y 84 to 99 of the panel: the bar's place on screen).
Canvas GrabPanel(const std::string& title, const std::string& hint) {
    Canvas c(180, 100);
    c.FillRoundRect(0, 0, 180, 100, 12, Argb(215, 45, 20, 10));
    c.FrameRect(2, 2, 176, 96, 2, Rgb(250, 150, 30));
    FitText(c, title, 90, 22, 164, 24, Rgb(255, 200, 60), 2, kBlack);
    FitText(c, hint, 90, 52, 166, 13, kWhite, 1, kBlack);
    c.FillRect(33, 84, 114, 15, Rgb(15, 15, 15));
    c.FrameRect(33, 84, 114, 15, 1, Rgb(150, 150, 150));
    const Canvas crate = CratePicture(22);
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) {
            const uint32_t p = crate.At(x, y);
            c.Blend(151 + x, 79 + y, p, 1.0f);
        }
    }
    return c;
}

// The police's pink ticket with its header and four written lines ruled across it (at
// its sides only when it leaves room for a confiscation's icon).
Canvas Ticket(int height, const std::string& header, bool iconSpace) {
    Canvas c(260, height);
    c.FillRoundRect(0, 0, 260, float(height), 8, Rgb(250, 185, 205));
    c.FrameRect(0, 0, 260, float(height), 3, Rgb(205, 120, 150));
    c.FillRect(3, 3, 254, 32, Rgb(30, 40, 90));
    c.FillPolygon({24, 6, 28, 15, 38, 15, 30, 21, 33, 31, 24, 25, 15, 31, 18, 21, 10, 15, 20, 15}, kGold);
    FitText(c, header, 135, 19, 200, 22, kWhite, 1, kBlack);
    const uint32_t rule = Rgb(215, 140, 165);
    const uint32_t ink = Rgb(60, 60, 110);
    for (int row = 0; row < 4; ++row) {
        const float y = 52.0f + 15.0f * float(row);
        if (iconSpace) {
            c.FillRect(14, y, 72, 2, rule);
            c.FillRect(174, y, 72, 2, rule);
            c.FillRect(16, y - 6, float(30 + 9 * row), 3, ink);
        } else {
            c.FillRect(14, y, 232, 2, rule);
            c.FillRect(16, y - 6, float(60 + 31 * ((row * 7) % 5)), 3, ink);
        }
    }
    c.FillRect(150, float(height) - 14, 96, 2, rule);
    return c;
}

// A rubber stamp: the word in a frame, in the ink's colour, on nothing.
Canvas Stamp(int width, int height, const std::string& word, uint32_t ink) {
    Canvas c(width, height);
    c.FrameRect(2, 2, float(width - 4), float(height - 4), 4, ink);
    FitText(c, word, float(width) / 2, float(height) / 2, float(width - 20), 30, ink);
    return c;
}

// The ring struck over confiscated cargo.
Canvas Ring() {
    Canvas c(64, 64);
    const uint32_t red = Argb(235, 215, 25, 25);
    c.FillWhere(0, 0, 64, 64, red, [](float x, float y) {
        const float dx = x - 32, dy = y - 32, r2 = dx * dx + dy * dy;
        const bool ring = r2 <= 30.0f * 30.0f && r2 >= 24.0f * 24.0f;
        const bool slash = r2 <= 25.0f * 25.0f && std::abs(dx - dy) <= 4.5f;
        return ring || slash;
    });
    return c;
}

} // namespace

Canvas CratePicture(int size) {
    Canvas c(size, size);
    const float s = float(size);
    c.FillRect(s * 0.08f, s * 0.12f, s * 0.84f, s * 0.8f, Rgb(150, 95, 40));
    c.FrameRect(s * 0.08f, s * 0.12f, s * 0.84f, s * 0.8f, s * 0.08f, Rgb(95, 55, 20));
    c.FillPolygon({s * 0.14f, s * 0.2f, s * 0.24f, s * 0.18f, s * 0.86f, s * 0.82f, s * 0.76f, s * 0.86f},
                  Rgb(95, 55, 20));
    return c;
}

bool WriteChaseMovies(Output& out) {
    if (!SavePicture(out, Lamp(255, 40, 30), "chase_lamp_red") || !SavePicture(out, Lamp(40, 90, 255), "chase_lamp_blue") ||
        !SavePicture(out, Lamp(255, 240, 170), "chase_lamp_white") || !SavePicture(out, MeterPanel(), "police_meter") ||
        !SavePicture(out, Glow(), "police_glow") || !SavePicture(out, Arrow(), "police_arrow") ||
        !SavePicture(out, CratePicture(48), "ticket_crate") || !SavePicture(out, Ring(), "ticket_ring")) {
        return false;
    }
    const std::string arrow = "# The police chase's pointer: the material \"arrow\".\n"
                              "picture ARROW pictures/police_arrow.png 21\n"
                              "material arrow\n"
                              "layer 0 image=ARROW\n";
    if (!SaveManifest(out, "policeFlashMaterials", arrow)) return false;
    for (int language = 0; language < 5; ++language) {
        const ChaseWords& w = kWords[language];
        const std::string suffix = kSuffixes[language];
        // A picture of this language, and its name.
        auto L = [&](const char* name) { return std::string(name) + suffix; };
        auto picture = [&](const Canvas& canvas, const char* name) { return SavePicture(out, canvas, L(name)); };
        auto movie = [&](const char* base, const char* source, const std::vector<std::string>& pictures) {
            return SaveManifest(out, L(base), MovieManifest(out, L(base), source, pictures));
        };
        if (!picture(WarningPanel(w.police, true), "warn_police") || !picture(WarningPanel(w.bikers, false), "warn_bikers") ||
            !movie("Police_warn", "chasewarn", {L("warn_police"), "chase_lamp_red", "chase_lamp_blue"}) ||
            !movie("Biker_warn", "chasewarn", {L("warn_bikers"), "chase_lamp_white", "chase_lamp_white"})) {
            return false;
        }
        if (!picture(MeterWord(w.escape, Rgb(90, 240, 90)), "meter_escape") ||
            !picture(MeterWord(w.caught, Rgb(255, 85, 70)), "meter_caught") ||
            !picture(Banner(186, 64, w.escaped, Argb(240, 20, 130, 40), 30), "meter_escaped") ||
            !picture(Banner(186, 64, w.busted, Argb(240, 170, 20, 20), 30), "meter_busted") ||
            !movie("Police", "policemeter",
                   {"police_meter", L("meter_escape"), L("meter_caught"), "police_glow", L("meter_escaped"), L("meter_busted")})) {
            return false;
        }
        if (!picture(GrabPanel(w.hijacker, w.swerve), "grab_panel") ||
            !picture(Banner(180, 44, w.cargoLost, Argb(240, 170, 20, 20), 22), "grab_lost") ||
            !movie("Bikers", "bikerhud", {L("grab_panel"), L("grab_lost")})) {
            return false;
        }
        const uint32_t red = Argb(235, 200, 20, 30);
        if (!picture(Ticket(170, w.header, false), "ticket") || !picture(Ticket(180, w.header, true), "ticket_tall") ||
            !picture(Stamp(210, 56, w.fined, red), "stamp_fined") ||
            !picture(Stamp(210, 56, w.warning, Argb(235, 30, 70, 190)), "stamp_warning") ||
            !picture(Stamp(200, 48, w.confiscated, red), "stamp_confiscated") ||
            !movie("pink_fine", "fine", {L("ticket"), L("stamp_fined")}) ||
            !movie("pink_warning", "fine", {L("ticket"), L("stamp_warning")}) ||
            !movie("confiscated", "confiscated", {L("ticket_tall"), L("stamp_confiscated"), "ticket_crate", "ticket_ring"})) {
            return false;
        }
    }
    return true;
}

} // namespace huddata
