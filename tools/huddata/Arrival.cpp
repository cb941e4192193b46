// The arrival's data: the parking banners and the summary's lost-bonus movie in each
// language, the parking box's model, the summary screen's plates and unlock icon, and
// the town options' logo in each language.
#include "HudData.h"

#include <cstdio>
#include <string>

namespace huddata {

namespace {

const char* const kSuffixes[5] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};

struct BannerWords {
    const char* movie;
    const char* words[5];
    uint32_t colour;
};

const BannerWords kBanners[] = {
    {"PARKING", {"PARK IT!", "GAREZ-VOUS !", "EINPARKEN!", "PARCHEGGIA!", "\xC2\xA1" "APARCA!"}, Rgb(30, 90, 200)},
    {"Park_Passed", {"PARKED!", "GAR\xC3\x89 !", "GEPARKT!", "PARCHEGGIATO!", "\xC2\xA1" "APARCADO!"}, Rgb(30, 150, 40)},
    {"Park_Failed", {"TOO LATE!", "TROP TARD !", "ZU SP\xC3\x84T!", "TROPPO TARDI!", "\xC2\xA1TARDE!"}, Rgb(190, 30, 30)},
    {"bonus_lost", {"BONUS LOST", "BONUS PERDU", "BONUS WEG", "BONUS PERSO", "BONO PERDIDO"}, Rgb(160, 20, 20)},
};


Canvas Banner(const std::string& text, uint32_t colour) {
    Canvas c(200, 40);
    c.FillRoundRect(0, 2, 200, 36, 16, colour);
    int pixels = 24;
    while (pixels > 10 && Canvas::TextWidth(kBoldFace, pixels, text) > 184) --pixels;
    c.DrawText(kBoldFace, pixels, text, 100, 20, Rgb(255, 255, 255), 1, Rgb(0, 0, 0));
    return c;
}

// A dark rounded plate with a yellow rim, for the town's name drawn over it.
Canvas HeadingPlate() {
    Canvas c(256, 64);
    c.FillRoundRect(0, 6, 256, 52, 24, Argb(235, 250, 210, 30));
    c.FillRoundRect(3, 9, 250, 46, 21, Argb(220, 40, 28, 10));
    return c;
}

Canvas Plate(int w, int h, uint32_t colour, bool edge) {
    Canvas c(w, h);
    if (edge) {
        c.FillRoundRect(0, 0, w * 2, h, h / 3, colour);
    } else {
        c.FillRect(0, 0, w, h, colour);
    }
    return c;
}

Canvas UnlockIcon() {
    Canvas c(48, 48);
    c.FillEllipse(24, 24, 23, 23, Rgb(250, 210, 30));
    c.FillRect(16, 22, 16, 14, Rgb(90, 60, 10));
    c.FrameRect(18, 10, 12, 14, 3, Rgb(90, 60, 10));
    return c;
}

std::string Material(const std::string& name, const std::string& picture) {
    return "material " + name + "\nlayer 0 image=" + picture + "\n";
}

} // namespace

bool WriteArrival(Output& out) {
    for (const BannerWords& b : kBanners) {
        for (int language = 0; language < 5; ++language) {
            const std::string archive = std::string(b.movie) + kSuffixes[language];
            const std::string picture = "banner_" + archive;
            if (!SavePicture(out, Banner(b.words[language], b.colour), picture)) return false;
            std::string m = "# The banner " + archive + ": its FL1 file and its word.\n";
            m += "label " + archive + "\n";
            m += "movie fl1 " + out.sources + "/banner.fl1src\n";
            m += "picture P1 pictures/" + picture + ".png 21\n";
            m += "material IM_1 vs=0 ps=0\nlayer 0 image=P1\n";
            if (!SaveManifest(out, archive, m)) return false;
        }
    }
    // The town options' logo is the plate under the heading; the menu writes the town's
    // name on it.
    for (int language = 0; language < 5; ++language) {
        const std::string archive = std::string("CITYOPTSLOGO") + kSuffixes[language];
        if (!SavePicture(out, HeadingPlate(), "logo_" + archive)) return false;
        std::string m = "# The town options' logo: the material \"logo\".\n";
        m += "picture LOGO_IMG pictures/logo_" + archive + ".png 26\n" + Material("logo", "LOGO_IMG");
        if (!SaveManifest(out, archive, m)) return false;
    }
    // The summary screen: the body plates, large and small, and the unlock icon.
    if (!SavePicture(out, Plate(32, 64, Argb(210, 20, 40, 90), false), "summary_bodymid") ||
        !SavePicture(out, Plate(32, 64, Argb(210, 20, 40, 90), true), "summary_bodyedge") ||
        !SavePicture(out, Plate(32, 32, Argb(220, 60, 20, 10), false), "summary_smlmid") ||
        !SavePicture(out, Plate(32, 32, Argb(220, 60, 20, 10), true), "summary_smledge") ||
        !SavePicture(out, UnlockIcon(), "summary_unlock")) {
        return false;
    }
    std::string s = "# The arrival summary's plates and unlock icon.\n";
    s += "picture BODYMID_IMG pictures/summary_bodymid.png 26\n";
    s += "picture BODYEDGE_IMG pictures/summary_bodyedge.png 26\n";
    s += "picture SMLMID_IMG pictures/summary_smlmid.png 26\n";
    s += "picture SMLEDGE_IMG pictures/summary_smledge.png 26\n";
    s += "picture UNLOCK_IMG pictures/summary_unlock.png 26\n";
    s += Material("BODYBACKMID", "BODYMID_IMG") + Material("BODYBACKEDGE", "BODYEDGE_IMG");
    s += Material("SML_BODYBACKMID", "SMLMID_IMG") + Material("SML_BODYBACKEDGE", "SMLEDGE_IMG");
    s += Material("UNLOCK_ICON", "UNLOCK_IMG");
    if (!SaveManifest(out, "SummaryScreen", s)) return false;
    // The parking box: a flat frame 3 across and 18 along, the rig's own length, painted
    // as a yellow outline a quarter of a unit wide just above the road, seen from either
    // side. The game widens it by 3 at each end, so the rig stopped on the paint has that
    // much to spare either way: a box of the rig's length alone is hardly met from the
    // chase camera.
    Canvas paint(8, 8);
    paint.FillRect(0, 0, 8, 8, Rgb(250, 210, 30));
    if (!SavePicture(out, paint, "parkbox_paint")) return false;
    struct Strip {
        float x0, z0, x1, z1;
    };
    const Strip strips[4] = {{-1.5f, -9.0f, -1.25f, 9.0f}, {1.25f, -9.0f, 1.5f, 9.0f},
                             {-1.25f, 8.75f, 1.25f, 9.0f}, {-1.25f, -9.0f, 1.25f, -8.75f}};
    std::string indices = "index PARKQUADS";
    std::string vertices = "vertex PARKFRAME 24";
    for (int i = 0; i < 4; ++i) {
        const Strip& q = strips[i];
        const int b = i * 4;
        for (int k : {0, 2, 1, 0, 3, 2, 0, 1, 2, 0, 2, 3}) {
            indices += ' ';
            indices += std::to_string(b + k);
        }
        char corner[160];
        std::snprintf(corner, sizeof corner,
                      "  %.2f 0.03 %.2f 0xFFFFFFFF 0 1  %.2f 0.03 %.2f 0xFFFFFFFF 1 1  %.2f 0.03 %.2f 0xFFFFFFFF 1 0"
                      "  %.2f 0.03 %.2f 0xFFFFFFFF 0 0",
                      q.x0, q.z0, q.x1, q.z0, q.x1, q.z1, q.x0, q.z1);
        vertices += corner;
    }
    std::string p = "# The parking box laid out at a town's parking point.\n";
    p += "picture PARKPAINT_IMG pictures/parkbox_paint.png 21\n";
    p += "material PARKPAINT vs=0 ps=0\nlayer 0 image=PARKPAINT_IMG\n";
    p += indices + "\n" + vertices + "\n";
    p += "mesh PARKMESH flags=1\ngroup PARKPAINT PARKQUADS PARKFRAME 0 16\nlist 0 48 0 16\n";
    p += "label ParkArea\n";
    p += "meshinst ParkArea - mesh=0 box=-1.5,0,-9,1.5,0.05,9\n";
    return SaveManifest(out, "ParkingBox", p);
}

} // namespace huddata
