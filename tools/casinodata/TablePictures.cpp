// The card tables' own archives (table, help banner, odds panel), the control panel's
// buttons and fonts, and the help page's frame and arrows.
#include "CasinoData.h"

namespace casinodata {

namespace {

constexpr uint32_t kGold = Rgb(250, 216, 23);
constexpr uint32_t kDarkGold = Rgb(150, 110, 20);

// `archive` goes into the manifest's heading comment, while `manifest` builds the file names. A
// nonzero `oddsRows` must be a row count for which WriteTables saves highlight pictures.
struct Table {
    const char* archive;  // the archive's name
    const char* manifest; // the manifest's (and the staged file's) name
    const char* title;
    uint32_t felt;        // the felt's centre colour
    int oddsRows;         // rows per column of the odds panel (0: none)
};

// Paints from back to front: wood, rim, felt, title, then the control area, so each step covers
// part of the one before.
Canvas TablePicture(const Table& table) {
    Canvas canvas(640, 480, Rgb(40, 24, 12));
    // The wooden rim, the felt and its lighter middle.
    canvas.FillGradient(0, 0, 640, 480, Rgb(70, 40, 18), Rgb(40, 22, 10));
    canvas.FillRoundRect(12, 12, 616, 330, 60, Rgb(20, 12, 6));
    const uint32_t c = table.felt;
    // Each channel is taken out and halved by itself, so no bits run into the neighbouring
    // channel: the felt (20, 130, 120) becomes (10, 65, 60).
    const uint32_t dark = Rgb(((c >> 16) & 0xFF) / 2, ((c >> 8) & 0xFF) / 2, (c & 0xFF) / 2);
    canvas.FillRoundRect(16, 16, 608, 322, 56, dark);
    canvas.FillEllipse(320, 180, 270, 140, c);
    // The table's name along the felt's lower edge, clear of the amounts shown over it.
    canvas.DrawText(kBoldFace, 14, table.title, 320, 329, Argb(255, ((c >> 16) & 0xFF) * 3 / 4 + 20,
                                                               ((c >> 8) & 0xFF) * 3 / 4 + 20, (c & 0xFF) * 3 / 4 + 20));
    // The control area below the felt and the cash box the digits are drawn in.
    canvas.FillGradient(0, 346, 640, 134, Rgb(30, 18, 10), Rgb(10, 6, 4));
    // The black box lies 4 pixels inside the gold one, which leaves a rim of that width.
    canvas.FillRect(72, 356, 118, 38, kDarkGold);
    canvas.FillRect(76, 360, 110, 30, Rgb(0, 0, 0));
    canvas.DrawText(kBoldFace, 11, "CASH", 131, 402, kGold);
    return canvas;
}

Canvas Banner(const char* title) {
    Canvas canvas(360, 48);
    // The corners at x = 20 and x = 340 pull both ends inwards, giving the ribbon its notched
    // tails. The lighter bar fills the span between those notches.
    canvas.FillPolygon({0, 6, 360, 6, 340, 24, 360, 42, 0, 42, 20, 24}, Rgb(140, 20, 24));
    canvas.FillRect(20, 10, 320, 28, Rgb(170, 30, 34));
    canvas.DrawText(kBoldFace, 20, title, 180, 24, kGold, 1, Rgb(60, 0, 0));
    return canvas;
}

// The ground is slightly see-through (alpha 235), so the table can show behind it. The 2-pixel bar
// at x = 319 splits the 640-pixel width into two equal columns.
Canvas OddsPanel() {
    Canvas canvas(640, 130);
    canvas.FillRoundRect(0, 0, 640, 130, 10, Argb(235, 10, 20, 14));
    canvas.FrameRect(4, 4, 632, 122, 2, kDarkGold);
    canvas.FillRect(319, 20, 2, 96, kDarkGold);
    return canvas;
}

// The colours passed in have an alpha below 255, so the bar tints what lies under it instead of
// hiding it.
Canvas Highlight(int height, uint32_t colour) {
    Canvas canvas(232, height);
    canvas.FillRoundRect(0, 0, 232, float(height), 4, colour);
    return canvas;
}

// Button shapes: 0 left (round on the left), 1 middle, 2 right (round on the right).
Canvas Button(int shape, int look) {
    // Both tables are indexed by `look` in the order of `looks` in WriteTables: normal, over,
    // pressed, pressed and over, disabled. The two over looks get the bright gold rim.
    const uint32_t fills[5] = {Rgb(120, 20, 24), Rgb(170, 36, 40), Rgb(80, 10, 14), Rgb(110, 20, 24), Rgb(70, 70, 70)};
    const uint32_t rims[5] = {Rgb(90, 60, 20), kGold, Rgb(90, 60, 20), kGold, Rgb(110, 110, 110)};
    Canvas canvas(110, 36);
    // A capsule whose ends are round only on the outer side of the row.
    const auto capsule = [shape](float inset) {
        const float r = 18.0f - inset;
        // A flat end is made by moving the round end's centre onto the canvas edge: with left = -r
        // the centre is at x = 0, so no sampled point lies beyond it. For a round left end with
        // inset 2, r is 16 and the centre is at x = 18.
        const float left = shape == 0 ? inset : -r, right = shape == 2 ? 110.0f - inset : 110.0f + r;
        // Captures by value, because r, left and right are gone once the outer lambda returns.
        return [=](float x, float y) {
            // Finds the nearest point on the line between the two centres; the point is inside
            // when it lies within r of it. Between the centres cx equals x, so the height alone
            // decides.
            const float cx = x < left + r ? left + r : (x > right - r ? right - r : x);
            return (x - cx) * (x - cx) + (y - 18.0f) * (y - 18.0f) <= r * r;
        };
    };
    // The rim colour fills the whole capsule and the second call covers all but 2 pixels of it. At
    // a flat end the fill reaches the edge, so neighbouring buttons meet without a rim between
    // them.
    canvas.FillWhere(0, 0, 110, 36, rims[look], capsule(0.0f));
    canvas.FillWhere(0, 0, 110, 36, fills[look], capsule(2.0f));
    if (look == 2 || look == 3) {
        canvas.FillRect(4, 4, 102, 3, Argb(90, 0, 0, 0)); // pressed in
    }
    return canvas;
}

Canvas FramePart(int w, int h, bool horizontal) {
    Canvas canvas(w, h, Rgb(30, 16, 8));
    canvas.FillGradient(0, 0, float(w), float(h), Rgb(60, 32, 14), Rgb(30, 16, 8));
    // The gold line is 2 pixels thick and runs along the middle of the part's length: for a height
    // of 30 it covers rows 14 and 15.
    if (horizontal) {
        canvas.FillRect(0, float(h / 2 - 1), float(w), 2, kDarkGold);
    } else {
        canvas.FillRect(float(w / 2 - 1), 0, 2, float(h), kDarkGold);
    }
    return canvas;
}

// The canvas stays transparent around the triangle.
Canvas Arrow(bool up) {
    Canvas canvas(32, 20);
    if (up) {
        canvas.FillPolygon({16, 1, 31, 19, 1, 19}, kGold);
    } else {
        canvas.FillPolygon({1, 1, 31, 1, 16, 19}, kGold);
    }
    return canvas;
}

} // namespace

// Writes the tables' archives first, then the control panel's and the help page's. Pictures are
// saved before the manifest that names them, and the first failure returns false.
bool WriteTables(Output& out) {
    const Table tables[] = {
        {"Snap.ARC", "Snap", "SNAP", Rgb(20, 130, 120), 0},
        {"REDDOG.ARC", "REDDOG", "RED DOG", Rgb(150, 30, 40), 3},
        {"HILO.ARC", "HILO", "HI-LO", Rgb(30, 90, 160), 0},
        {"POKER.ARC", "POKER", "POKER", Rgb(30, 130, 60), 5},
        {"POKERWILD.ARC", "POKERWILD", "WILD POKER", Rgb(120, 60, 150), 5},
        {"BLACKJACK.ARC", "BLACKJACK", "BLACKJACK", Rgb(20, 110, 50), 0},
    };
    bool ok = SavePicture(out, OddsPanel(), "odds_panel");
    // These row counts must include each nonzero `oddsRows` in the list above, because the
    // manifests build the picture names from that number.
    for (int rows : {3, 5}) {
        // The whole-number division gives the row height, plus 4 pixels: three rows give 29 + 4 =
        // 33, five give 17 + 4 = 21.
        const int h = 88 / rows + 4;
        const std::string n = std::to_string(rows);
        ok = ok && SavePicture(out, Highlight(h, Argb(120, 250, 216, 23)), "odds_hilight" + n) &&
             SavePicture(out, Highlight(h, Argb(140, 40, 220, 60)), "odds_win" + n) &&
             SavePicture(out, Highlight(h, Argb(140, 230, 30, 30)), "odds_lose" + n);
    }
    for (const Table& table : tables) {
        const std::string base = std::string("table_") + table.manifest;
        // `ok` still carries the result of the odds pictures, so a failure there is caught in the
        // first round.
        ok = ok && SavePicture(out, TablePicture(table), base) && SavePicture(out, Banner(table.title), base + "_banner");
        if (!ok) {
            return false;
        }
        std::string m = std::string("# archive: ") + table.archive + "\n# The table, the help page's banner";
        m += table.oddsRows ? " and the odds panel.\n" : ".\n";
        m += "picture IMG_BACKGROUND pictures/" + base + ".png DXT1\n";
        m += "image IMG_BANNER pictures/" + base + "_banner.png\n";
        // Tables without odds rows get just the background and the banner. RED DOG has three rows
        // and so takes odds_hilight3.png, the two pokers odds_hilight5.png.
        if (table.oddsRows) {
            const std::string n = std::to_string(table.oddsRows);
            m += "image ODDS_PANEL pictures/odds_panel.png\n";
            m += "image ODDS_HILIGHT pictures/odds_hilight" + n + ".png\n";
            m += "image ODDS_WINHILIGHT pictures/odds_win" + n + ".png\n";
            m += "image ODDS_LOSEHILIGHT pictures/odds_lose" + n + ".png\n";
        }
        if (!SaveManifest(out, table.manifest, m)) {
            return false;
        }
    }

    // The positions here are the `shape` and `look` numbers Button expects, so reordering either
    // list would put pictures under the wrong names.
    const char* shapes[3] = {"LEFT", "MIDDLE", "RIGHT"};
    const char* looks[5] = {"BUTTON", "OVER", "PRESS", "PRESSOVER", "DISABLED"};
    std::string m = "# archive: CASINOCP.ARC\n# The control panel's buttons (three shapes in five looks) and fonts.\n";
    for (int shape = 0; shape < 3; ++shape) {
        for (int look = 0; look < 5; ++look) {
            // Joins the two words without a separator: shape 0 and look 1 give LEFTOVER, saved as
            // cp_LEFTOVER.png.
            const std::string name = std::string(shapes[shape]) + looks[look];
            if (!SavePicture(out, Button(shape, look), "cp_" + name)) {
                return false;
            }
            m += "image " + name + " pictures/cp_" + name + ".png\n";
        }
    }
    // A font line carries the path of the face itself, so no picture is saved for it.
    m += std::string("font CP_FONT ") + kBoldFace + " 12 26\n";
    m += std::string("font CP_DIGITAL ") + kMonoFace + " 20 26\n";
    if (!SaveManifest(out, "CASINOCP", m)) {
        return false;
    }

    // The sides are 70 wide and the top and bottom 500, which adds up to 640, the width of the
    // table pictures; the sides' 480 is their height.
    ok = SavePicture(out, FramePart(500, 30, true), "help_top") &&
         SavePicture(out, FramePart(500, 50, true), "help_bottom") &&
         SavePicture(out, FramePart(70, 480, false), "help_left") &&
         SavePicture(out, FramePart(70, 480, false), "help_right") && SavePicture(out, Arrow(true), "help_up") &&
         SavePicture(out, Arrow(false), "help_down");
    if (!ok) {
        return false;
    }
    // Assigns instead of appending, which drops the control panel's text before the next manifest
    // is built.
    m = "# archive: CASINOHELPPAL.ARC\n# The help page's frame and its scroll arrows.\n";
    m += "image IMG_HELPTOP pictures/help_top.png\n";
    m += "image IMG_HELPBOTTOM pictures/help_bottom.png\n";
    m += "image IMG_HELPLEFT pictures/help_left.png\n";
    m += "image IMG_HELPRIGHT pictures/help_right.png\n";
    m += "picture HELPUP_IMG pictures/help_up.png 21\n";
    m += "picture HELPDOWN_IMG pictures/help_down.png 21\n";
    // The arrows are reached through materials, whose layer lines must repeat the picture names
    // given just above.
    m += "material IMG_HELPUPARROW\nlayer 0 image=HELPUP_IMG\n";
    m += "material IMG_HELPDOWNARROW\nlayer 0 image=HELPDOWN_IMG\n";
    return SaveManifest(out, "CASINOHELPPAL", m);
}

} // namespace casinodata
