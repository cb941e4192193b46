// The five decks' card pictures and their manifests. Every deck has its own back; DECK1
// to DECK4 share the faces (DECK3 adds the jokers), DECK5 holds the ten snap pictures.
#include "CasinoData.h"

#include <cmath>
#include <cstdio>

namespace casinodata {

namespace {

// The drawing code below uses literal positions that assume this 60 x 90 size, such as the star
// centre at x = 30 in Joker, so a new size means reworking those numbers too.
constexpr int kCardW = 60;
constexpr int kCardH = 90;
constexpr uint32_t kInk = Rgb(20, 20, 24);
constexpr uint32_t kRed = Rgb(200, 16, 24);
constexpr uint32_t kFace = Rgb(250, 248, 240);
constexpr uint32_t kEdge = Rgb(150, 150, 150);
// The order is that of the suit numbers FillSuit takes, so one number picks the shape, the colour
// and the name.
const char* const kSuitNames[4] = {"CLUBS", "SPADES", "HEARTS", "DIAMONDS"};
// Indexed by card value less 2: value 2 gives "2", 11 gives "J" and 14 gives "A".
const char* const kIndexNames[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
// The position is the `face` number of FacePicture, where 3 is the ace.
const char* const kFaceLetters[4] = {"J", "Q", "K", "A"};

// Relies on the suit order: 0 and 1 are the black suits, 2 and 3 the red ones.
uint32_t SuitColour(int suit) { return suit >= 2 ? kRed : kInk; }

// The face lies one pixel inside the edge colour, which leaves a thin grey rim. The canvas starts
// at 0, fully transparent, so the corners outside the rounding stay clear.
Canvas BlankCard() {
    Canvas card(kCardW, kCardH);
    card.FillRoundRect(0, 0, kCardW, kCardH, 6, kEdge);
    card.FillRoundRect(1, 1, kCardW - 2, kCardH - 2, 5, kFace);
    return card;
}

// The pale card shows as a 4-pixel border around the coloured field.
Canvas Back(uint32_t colour, uint32_t pattern) {
    Canvas card(kCardW, kCardH);
    card.FillRoundRect(0, 0, kCardW, kCardH, 6, Rgb(240, 240, 240));
    card.FillRoundRect(4, 4, kCardW - 8, kCardH - 8, 3, colour);
    // A lattice of small diamonds.
    for (int y = 10; y < kCardH - 6; y += 10) {
        // Odd rows start 5 pixels further right, which staggers the lattice: at y = 10 the centres
        // are 15, 25, 35 and 45, at y = 20 they are 10 to 50. The limits keep each diamond inside
        // the frame's box.
        for (int x = 10 + (y / 10 % 2) * 5; x < kCardW - 6; x += 10) {
            card.FillPolygon({float(x), float(y - 4), float(x + 3), float(y), float(x), float(y + 4), float(x - 3),
                              float(y)},
                             pattern);
        }
    }
    // Drawn after the lattice, because the tips of the first and last rows reach into the frame's
    // line.
    card.FrameRect(6, 6, kCardW - 12, kCardH - 12, 1, pattern);
    return card;
}

// A card seen turning: narrower by frame, lit from one side.
Canvas Flip(int frame) {
    // `frame` must be 0 to 2. The strip is centred on the full-size canvas, so the card appears to
    // turn about its middle: width 44 starts at x = 8, width 6 at x = 27.
    const int widths[3] = {44, 24, 6};
    Canvas card(kCardW, kCardH);
    const float w = float(widths[frame]);
    const float x = (kCardW - w) / 2.0f;
    // The radius may not exceed half the width: the 6-pixel strip gets 3 instead of 5.
    card.FillRoundRect(x, 0, w, kCardH, std::min(5.0f, w / 2.0f), kEdge);
    card.FillGradient(x + 1, 1, std::max(w - 2.0f, 1.0f), kCardH - 2, Rgb(255, 255, 255), Rgb(190, 190, 200));
    return card;
}

// Takes a value from 2 to 14; anything else would read outside kIndexNames. The ten is the one
// index with two characters, so it gets the condensed face at a smaller size to fit the 24-pixel
// width.
Canvas Index(int value) {
    Canvas index(24, 26);
    const bool ten = value == 10;
    index.DrawText(ten ? kCondensedFace : kBoldFace, ten ? 15 : 18, kIndexNames[value - 2], 12, 13,
                   Rgb(255, 255, 255));
    return index;
}

Canvas Icon(int suit) {
    Canvas icon(30, 30);
    icon.FillSuit(suit, 15, 15, 26, SuitColour(suit));
    return icon;
}

// The picture in the middle of a jack, queen, king or ace.
Canvas FacePicture(int suit, int face) {
    // Small enough to leave the corner index clear.
    Canvas picture(34, 48);
    const uint32_t colour = SuitColour(suit);
    // The ace is one large suit without a frame or letter, so it returns before those are drawn.
    if (face == 3) {
        picture.FillSuit(suit, 17, 24, 32, colour);
        return picture;
    }
    // Two nested boxes leave a 2-pixel gold rim around the cream field.
    picture.FillRoundRect(0, 0, 34, 48, 4, Rgb(200, 160, 40));
    picture.FillRoundRect(2, 2, 30, 44, 3, Rgb(255, 244, 210));
    picture.DrawText(kBoldFace, 24, kFaceLetters[face], 17, 19, colour);
    picture.FillSuit(suit, 17, 38, 11, colour);
    return picture;
}

Canvas Joker(bool red) {
    Canvas card = BlankCard();
    const uint32_t colour = red ? kRed : kInk;
    std::vector<float> star;
    // Ten corners, 36 degrees apart, alternate between the radii 16 and 7 and make a five-pointed
    // star. The start at -90 degrees points up because y grows downwards: corner 0 is (30, 24).
    for (int i = 0; i < 10; ++i) {
        const float angle = float(i) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
        const float r = i % 2 == 0 ? 16.0f : 7.0f;
        star.push_back(30.0f + r * std::cos(angle));
        star.push_back(40.0f + r * std::sin(angle));
    }
    card.FillPolygon(star, colour);
    card.DrawText(kCondensedFace, 12, "JOKER", 30, 72, colour);
    card.DrawText(kBoldFace, 12, "J", 8, 10, colour);
    return card;
}

// Ten pictures that are easy to tell apart at a glance.
Canvas SnapPicture(int picture) {
    // Takes 0 to 9, while the saved names count from 1. Picture 9, the spade, is the default case.
    Canvas card = BlankCard();
    const float cx = 30, cy = 45;
    switch (picture) {
    case 0: card.FillEllipse(cx, cy, 18, 18, Rgb(220, 30, 30)); break;
    case 1: card.FillRect(cx - 16, cy - 16, 32, 32, Rgb(30, 80, 220)); break;
    case 2: card.FillPolygon({cx, cy - 20, cx + 19, cy + 16, cx - 19, cy + 16}, Rgb(30, 170, 50)); break;
    case 3: {
        std::vector<float> star;
        for (int i = 0; i < 10; ++i) {
            const float angle = float(i) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
            const float r = i % 2 == 0 ? 21.0f : 9.0f;
            star.push_back(cx + r * std::cos(angle));
            star.push_back(cy + r * std::sin(angle));
        }
        card.FillPolygon(star, Rgb(240, 190, 0));
        break;
    }
    case 4: card.FillPolygon({cx, cy - 22, cx + 15, cy, cx, cy + 22, cx - 15, cy}, Rgb(140, 40, 190)); break;
    case 5: card.FillSuit(2, cx, cy, 36, Rgb(250, 120, 20)); break;
    case 6:
        // The smaller disc in the face colour turns the first one into a ring, so the order of the
        // two calls matters.
        card.FillEllipse(cx, cy, 19, 19, Rgb(20, 190, 200));
        card.FillEllipse(cx, cy, 10, 10, kFace);
        break;
    case 7:
        card.FillRect(cx - 6, cy - 20, 12, 40, Rgb(240, 80, 160));
        card.FillRect(cx - 20, cy - 6, 40, 12, Rgb(240, 80, 160));
        break;
    case 8:
        // The second disc, moved up and to the right, covers part of the brown one and leaves a
        // crescent.
        card.FillEllipse(cx, cy, 18, 18, Rgb(130, 80, 30));
        card.FillEllipse(cx + 8, cy - 6, 14, 14, kFace);
        break;
    default: card.FillSuit(1, cx, cy, 36, kInk); break;
    }
    return card;
}

// `jokers` counts only when `snap` is false, since a snap deck's manifest skips the whole branch
// with the playing cards.
struct DeckLook {
    const char* name;
    uint32_t back;
    uint32_t pattern;
    bool jokers;
    bool snap;
};

} // namespace

// Saves the shared pictures once, then for each deck its back and a manifest that points to them
// by path. The names built in the two halves must agree. The first failure ends the work, and
// files already written stay.
bool WriteDecks(Output& out) {
    // The pictures every deck of playing cards shares.
    bool ok = SavePicture(out, BlankCard(), "card_front");
    for (int frame = 0; frame < 3 && ok; ++frame) {
        ok = SavePicture(out, Flip(frame), "card_flip" + std::to_string(frame + 1));
    }
    for (int value = 2; value <= 14 && ok; ++value) {
        ok = SavePicture(out, Index(value), std::string("card_num_") + kIndexNames[value - 2]);
    }
    for (int suit = 0; suit < 4 && ok; ++suit) {
        ok = SavePicture(out, Icon(suit), std::string("card_icon_") + kSuitNames[suit]);
        // The test of `ok` here also skips the faces when the suit's icon could not be saved.
        for (int face = 0; face < 4 && ok; ++face) {
            ok = SavePicture(out, FacePicture(suit, face), std::string("card_face_") + kSuitNames[suit] +
                                                               kFaceLetters[face]);
        }
    }
    // The leading `ok` keeps an earlier failure from being overwritten.
    ok = ok && SavePicture(out, Joker(false), "card_joker_black") && SavePicture(out, Joker(true), "card_joker_red");
    for (int picture = 0; picture < 10 && ok; ++picture) {
        ok = SavePicture(out, SnapPicture(picture), "card_snap" + std::to_string(picture + 1));
    }
    if (!ok) {
        return false;
    }

    const DeckLook looks[5] = {
        {"DECK1", Rgb(170, 20, 30), Rgb(240, 200, 120), false, false},  // blackjack
        {"DECK2", Rgb(20, 50, 150), Rgb(200, 220, 255), false, false},  // poker
        {"DECK3", Rgb(20, 110, 50), Rgb(230, 240, 180), true, false},   // poker with jokers
        {"DECK4", Rgb(90, 30, 120), Rgb(240, 210, 250), false, false},  // red dog and hi-lo
        {"DECK5", Rgb(210, 110, 10), Rgb(255, 240, 200), false, true},  // snap
    };
    for (const DeckLook& look : looks) {
        // The back is the one picture drawn per deck, so the deck's name is part of its file name.
        const std::string back = std::string("card_back_") + look.name;
        if (!SavePicture(out, Back(look.back, look.pattern), back)) {
            return false;
        }
        std::string m = "# The card pictures of " + std::string(look.name) + ".\n";
        m += "image IMG_CARD_BACK pictures/" + back + ".png\n";
        for (int frame = 1; frame <= 3; ++frame) {
            m += "image IMG_CARD_FLIP" + std::to_string(frame) + " pictures/card_flip" + std::to_string(frame) +
                 ".png\n";
        }
        // A snap deck lists 14 images: the back, three flips and ten snap pictures. The others
        // list 38, or 40 with the jokers.
        if (look.snap) {
            for (int picture = 1; picture <= 10; ++picture) {
                m += "image IMG_CARD_SNAP" + std::to_string(picture) + " pictures/card_snap" +
                     std::to_string(picture) + ".png\n";
            }
        } else {
            m += "image IMG_CARD_FRONT pictures/card_front.png\n";
            if (look.jokers) {
                m += "image IMG_BLACK_JOKER pictures/card_joker_black.png\n";
                m += "image IMG_RED_JOKER pictures/card_joker_red.png\n";
            }
            for (const char* index : kIndexNames) {
                m += std::string("image IMG_NUM_") + index + " pictures/card_num_" + index + ".png\n";
            }
            for (int suit = 0; suit < 4; ++suit) {
                m += std::string("image IMG_ICON_") + kSuitNames[suit] + " pictures/card_icon_" + kSuitNames[suit] +
                     ".png\n";
            }
            // These names are the icon's name plus a letter: IMG_ICON_HEARTS is the plain icon,
            // IMG_ICON_HEARTSQ the queen, stored as card_face_HEARTSQ.png.
            for (int suit = 0; suit < 4; ++suit) {
                for (const char* letter : kFaceLetters) {
                    m += std::string("image IMG_ICON_") + kSuitNames[suit] + letter + " pictures/card_face_" +
                         kSuitNames[suit] + letter + ".png\n";
                }
            }
        }
        if (!SaveManifest(out, look.name, m)) {
            return false;
        }
    }
    return true;
}

} // namespace casinodata
