// The casino's cards: the deck's building, shuffle and draw, the pictures and the
// drawing of one card.
#include "trading/casino/Card.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"

#include <cstdio>
#include <utility>

// Builds, shuffles and deals the casino's packs and draws single cards through a table of
// pictures. Three globals tie the parts together: two flags choose the pack and the pictures, and
// a pointer names the picture set that drawing reads. A deck sets that pointer and starts the
// streaming when it is built; Bind then has to run on the loaded archive before a picture can
// show. Dealing does not depend on the pictures: it moves a cursor over a list of pointers into
// the deck's own store of cards.
bool g_snapDeck = false;
bool g_jokers = false;
CardImages* g_cardImages = nullptr;

namespace {

// Indexed by value minus 2, so the order must follow the card values: king 13 is entry 18 and
// index 11 here.
constexpr const char* kNumberNames[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
// In the order of the suit numbers, since entry 20 plus the suit is looked up here.
constexpr const char* kIconNames[] = {"IMG_ICON_CLUBS", "IMG_ICON_SPADES", "IMG_ICON_HEARTS", "IMG_ICON_DIAMONDS"};
constexpr const char* kFaceLetters[] = {"J", "Q", "K", "A"};
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueRed = 0xFFFF0000u;
constexpr int32_t kIndexWidth = 24;
constexpr int32_t kIndexHeight = 26;

// The tint with the alpha of the card's colour.
uint32_t WithAlphaOf(uint32_t tint, uint32_t colour) { return (tint & 0x00FFFFFFu) | (colour & 0xFF000000u); }

// Takes the centre and passes on the top left corner: 60 by 90 at (100, 100) goes out as (70, 55).
// A missing picture is skipped, which lets callers pass the result of Get unchecked.
void DrawCentred(Sprite2D* image, int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour) {
    if (image != nullptr) {
        image->DrawSized(x - w / 2, y - h / 2, depth, w, h, colour);
    }
}

} // namespace

// ---- Pictures -------------------------------------------------------------------------

CardImages::~CardImages() {
    // Null when nothing was streamed, so there is nothing to give back.
    if (m_Archive != nullptr) {
        ReleaseArchive(&m_Archive);
    }
}

bool CardImages::Stream(const char* archiveName, T_ARCBANK* bank) {
    if (archiveName == nullptr || bank == nullptr) {
        return false;
    }
    // Without slots no streaming is tried; the archive stays null and the check below reports both
    // cases.
    const int32_t slots = T_ARCBANK::SlotsForArchive(archiveName, bank, false);
    if (slots > 0) {
        m_Archive = bank->StreamArchive(archiveName, slots, -1, 0);
    }
    if (m_Archive == nullptr) {
        DebugPrint("ERROR: CardDeck: the card pictures %s could not be streamed\n", archiveName);
        return false;
    }
    return true;
}

// The ranges are tested in rising order, so each upper bound is the first entry of the next range.
// An entry outside them gives an empty name, which Bind takes as having no picture.
void CardImages::EntryName(int32_t entry, char* buffer, int32_t size) {
    if (entry == BACK) {
        std::snprintf(buffer, size_t(size), "IMG_CARD_BACK");
    } else if (entry >= FLIP1 && entry < FRONT) {
        std::snprintf(buffer, size_t(size), "IMG_CARD_FLIP%d", entry);
    } else if (entry == FRONT) {
        std::snprintf(buffer, size_t(size), "IMG_CARD_FRONT");
    } else if (entry == BLACK_JOKER) {
        std::snprintf(buffer, size_t(size), "IMG_BLACK_JOKER");
    } else if (entry == RED_JOKER) {
        std::snprintf(buffer, size_t(size), "IMG_RED_JOKER");
    } else if (entry >= NUMBER_FIRST && entry < ICON_FIRST) {
        std::snprintf(buffer, size_t(size), "IMG_NUM_%s", kNumberNames[entry - NUMBER_FIRST]);
    } else if (entry >= ICON_FIRST && entry < FACE_FIRST) {
        std::snprintf(buffer, size_t(size), "%s", kIconNames[entry - ICON_FIRST]);
    } else if (entry >= FACE_FIRST && entry < SNAP_FIRST) {
        // Four pictures to a suit. The queen of hearts is entry 13 + 12 + 8 = 33, so k is 9: suit
        // 9 / 4 = 2 and letter 9 % 4 = 1, giving IMG_ICON_HEARTSQ.
        const int32_t k = entry - FACE_FIRST;
        std::snprintf(buffer, size_t(size), "%s%s", kIconNames[k / 4], kFaceLetters[k % 4]);
    } else if (entry >= SNAP_FIRST && entry < SNAP_FIRST + CardDeck::kSnapPictures) {
        // The names count from 1 while the entries count from 0: entry 40 is IMG_CARD_SNAP1.
        std::snprintf(buffer, size_t(size), "IMG_CARD_SNAP%i", entry - SNAP_FIRST + 1);
    } else if (size > 0) {
        buffer[0] = '\0';
    }
}

void CardImages::Bind(bool jokers) {
    g_jokers = jokers;
    auto* archive = static_cast<ArchivePC*>(m_Archive);
    for (int32_t entry = 0; entry < COUNT; ++entry) {
        // Cleared before any test, so that a skipped or missing picture does not keep its pointer
        // from an earlier binding.
        m_Images[entry] = nullptr;
        // The snap pictures are entries 40 to 49. The last slot, 50, is left out because EntryName
        // has no name for it.
        const bool snapEntry = entry < FRONT || (entry >= SNAP_FIRST && entry < COUNT - 1);
        if (g_snapDeck ? !snapEntry : (entry >= SNAP_FIRST)) {
            continue;
        }
        // Skipped rather than looked up, which keeps the log free of warnings about jokers that
        // are not in play.
        if ((entry == BLACK_JOKER || entry == RED_JOKER) && !jokers) {
            continue;
        }
        // The longest name, IMG_ICON_DIAMONDS with its letter, has 18 characters.
        char name[32];
        EntryName(entry, name, sizeof name);
        if (archive != nullptr && name[0] != '\0') {
            m_Images[entry] = static_cast<Sprite2D*>(archive->GetImage(name, false));
        }
        if (m_Images[entry] == nullptr && name[0] != '\0') {
            DebugPrint("WARNING: CardImages: no card picture \"%s\"; it is not drawn\n", name);
        }
    }
}

// ---- The deck -----------------------------------------------------------------------------

CardDeck::CardDeck(int32_t packs, const char* archiveName, T_ARCBANK* bank) {
    // At least one pack, so the deck is never empty and the remainders by Count never divide by
    // zero.
    if (packs < 1) {
        packs = 1;
    }
    // The snap flag wins when both flags are set.
    const int32_t packSize = g_snapDeck ? kSnapDeckSize : (g_jokers ? kPackSizeWithJokers : kPackSize);
    m_Store.reserve(size_t(packs) * size_t(packSize));
    for (int32_t pack = 0; pack < packs; ++pack) {
        if (g_snapDeck) {
            // 50 / 10 = 5 rounds of the ten pictures.
            for (int32_t round = 0; round < kSnapDeckSize / kSnapPictures; ++round) {
                for (uint32_t picture = 0; picture < uint32_t(kSnapPictures); ++picture) {
                    m_Store.push_back(Card{0, picture});
                }
            }
            continue;
        }
        for (uint32_t suit = Casino::kClubs; suit <= Casino::kDiamonds; ++suit) {
            for (uint32_t value = 2; value <= Casino::kAce; ++value) {
                m_Store.push_back(Card{suit, value});
            }
        }
        if (g_jokers) {
            // The suit is what tells the two jokers apart: IsRed is false for spades and true for
            // hearts.
            m_Store.push_back(Card{Casino::kSpades, Casino::kJoker});
            m_Store.push_back(Card{Casino::kHearts, Casino::kJoker});
        }
    }
    m_Cards.reserve(m_Store.size());
    // The pointers are taken only after the last push_back, since a growing vector could move the
    // cards and leave them dangling.
    for (Card& card : m_Store) {
        m_Cards.push_back(&card);
    }
    g_cardImages = &m_Images;
    // The result is not needed: without an archive the deck still deals, and its pictures stay
    // null.
    m_Images.Stream(archiveName, bank);
    Shuffle();
}

CardDeck::~CardDeck() {
    // A deck built later may have taken the pointer over; it must then stay as it is.
    if (g_cardImages == &m_Images) {
        g_cardImages = nullptr;
    }
}

// Swaps pointers, not cards, so a Card pointer that a row still holds keeps its suit and value
// through a shuffle.
void CardDeck::Shuffle() {
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t j = RandNum::Rand(i + 1);
        std::swap(m_Cards[size_t(i)], m_Cards[size_t(j)]);
    }
    m_Next = 0;
}

Card* CardDeck::Draw() {
    if (m_Cards.empty()) {
        return nullptr;
    }
    Card* card = m_Cards[size_t(m_Next)];
    // With 52 cards the cursor goes from 51 back to 0.
    m_Next = (m_Next + 1) % Count();
    return card;
}

bool CardDeck::Stack(const Card* cards, int32_t count) {
    if (cards == nullptr || count < 0 || count > Count()) {
        return false;
    }
    // Works on a copy, so a failure halfway leaves the dealing order untouched.
    std::vector<Card*> order = m_Cards;
    for (int32_t k = 0; k < count; ++k) {
        // Counted from the cursor and wrapped: with 52 cards and the cursor at 50, the fourth card
        // asked goes to position 1.
        const int32_t at = (m_Next + k) % Count();
        int32_t found = -1;
        // Look only among the positions not yet stacked.
        for (int32_t n = k; n < Count(); ++n) {
            const int32_t index = (m_Next + n) % Count();
            // Compared by suit and value, not by address, so any equal card of another pack will
            // do.
            if (order[size_t(index)]->suit == cards[k].suit && order[size_t(index)]->value == cards[k].value) {
                found = index;
                break;
            }
        }
        if (found < 0) {
            return false;
        }
        // A swap keeps every card in the deck exactly once, and the card pushed out remains
        // findable for the later requests.
        std::swap(order[size_t(at)], order[size_t(found)]);
    }
    m_Cards = order;
    return true;
}

// ---- Drawing ---------------------------------------------------------------------------------

void Card::Draw(int32_t x, int32_t y, int32_t depthStep, uint32_t colour) const {
    const CardImages* images = g_cardImages;
    if (images == nullptr) {
        return;
    }
    // Added as signed numbers, so a negative step lowers the depth.
    const uint32_t depth = uint32_t(int32_t(Casino::kCardDepth) + depthStep);
    if (g_snapDeck) {
        DrawCentred(images->Get(CardImages::SNAP_FIRST + int32_t(value)), x, y, depth, Casino::kCardWidth,
                    Casino::kCardHeight, colour);
        return;
    }
    if (IsJoker()) {
        const int32_t entry = IsRed() ? CardImages::RED_JOKER : CardImages::BLACK_JOKER;
        DrawCentred(images->Get(entry), x, y, depth, Casino::kCardWidth, Casino::kCardHeight, colour);
        return;
    }
    Sprite2D* face = images->Get(CardImages::FRONT);
    // The standard size stands in when the blank face is missing, so the corner index still has a
    // place.
    int32_t faceWidth = Casino::kCardWidth, faceHeight = Casino::kCardHeight;
    if (face != nullptr) {
        face->GetSize(&faceWidth, &faceHeight);
        DrawCentred(face, x, y, depth, faceWidth, faceHeight, colour);
    }
    if (value >= 2 && value <= Casino::kAce) {
        if (Sprite2D* index = images->Get(5 + int32_t(value))) {
            // Placed by its top left corner, on the corner of the face. Face and markings take two
            // neighbouring depths, which is why a row steps by 2 from card to card.
            index->DrawSized(x - faceWidth / 2, y - faceHeight / 2, depth + 1, kIndexWidth, kIndexHeight,
                             WithAlphaOf(IsRed() ? kOpaqueRed : kOpaqueBlack, colour));
        }
        // The ten of hearts is 20 + 2 = 22, the jack of spades 13 + 11 + 4 = 28 and the ace of
        // diamonds 13 + 14 + 12 = 39. The mask keeps the suit within 0 to 3.
        const int32_t entry = value <= 10 ? CardImages::ICON_FIRST + int32_t(suit & 3u)
                                          : 13 + int32_t(value) + 4 * int32_t(suit & 3u);
        if (Sprite2D* picture = images->Get(entry)) {
            int32_t w = 0, h = 0;
            picture->GetSize(&w, &h);
            DrawCentred(picture, x, y, depth + 1, w, h, colour);
        }
    }
}

void DrawCardImage(int32_t x, int32_t y, int32_t entry) {
    if (g_cardImages == nullptr) {
        return;
    }
    if (Sprite2D* image = g_cardImages->Get(entry)) {
        int32_t w = 0, h = 0;
        image->GetSize(&w, &h);
        DrawCentred(image, x, y, Casino::kCardBackDepth, w, h, 0xFFFFFFFFu);
    }
}

void DrawCardBack(int32_t x, int32_t y, uint32_t colour, float angle) {
    if (g_cardImages == nullptr) {
        return;
    }
    if (Sprite2D* back = g_cardImages->Get(CardImages::BACK)) {
        // The position goes in as the centre here, without the half size that DrawCentred takes
        // off.
        back->DrawRotated(x, y, Casino::kCardBackDepth, Casino::kCardWidth, Casino::kCardHeight, angle, colour);
    }
}
