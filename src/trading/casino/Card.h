#pragma once
// The casino's cards: one card value, the deck the games deal from, the set of card
// pictures a deck brings, and the drawing of one card.
//
// A deck holds one pack: 52 cards (suits 0 clubs, 1 spades, 2 hearts, 3 diamonds;
// values 2 to 10, 11 jack, 12 queen, 13 king, 14 ace), 54 with the black (suit 1) and
// red (suit 2) jokers of value 15 when g_jokers is set, or the 50-card snap deck (five
// of each of the pictures 0 to 9, suit 0) while g_snapDeck is set. It never runs out:
// after its last card the draw starts again from its first.
//
// Every card is drawn through g_cardImages, the pictures of the deck built last. The
// pictures stream from the deck's archive ("DECK1" to "DECK5") into the game's bank and
// are bound by name once it has loaded; until then a card draws nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class Archive;
class Sprite2D;
class T_ARCBANK;

namespace Casino {

constexpr uint32_t kClubs = 0;
constexpr uint32_t kSpades = 1;
constexpr uint32_t kHearts = 2;
constexpr uint32_t kDiamonds = 3;
constexpr uint32_t kJack = 11;
constexpr uint32_t kQueen = 12;
constexpr uint32_t kKing = 13;
constexpr uint32_t kAce = 14;
constexpr uint32_t kJoker = 15;

// The screen size of a card and the depths it is drawn at.
constexpr int32_t kCardWidth = 60;
constexpr int32_t kCardHeight = 90;
constexpr uint32_t kCardDepth = 65346;
constexpr uint32_t kCardBackDepth = 65366;

} // namespace Casino

struct Card {
    uint32_t suit = 0;
    uint32_t value = 0;

    bool IsJoker() const { return value == Casino::kJoker; }
    bool IsRed() const { return suit == Casino::kHearts || suit == Casino::kDiamonds; }
    // Centred at (x, y) at depth 65346 plus the step, tinted by the colour: the snap
    // picture, a joker, or the blank face with its corner index and centre picture.
    void Draw(int32_t x, int32_t y, int32_t depthStep, uint32_t colour) const;
};

// The deck's pictures, by entry.
class CardImages {
public:
    enum Entry : int32_t {
        BACK = 0,
        FLIP1 = 1, // FLIP2, FLIP3 follow
        FRONT = 4,
        BLACK_JOKER = 5,
        RED_JOKER = 6,
        NUMBER_FIRST = 7,  // the corner index of value v is entry 5 + v
        ICON_FIRST = 20,   // the suit icon of suit s is entry 20 + s
        FACE_FIRST = 24,   // the face picture of value v in suit s is entry 13 + v + 4 s
        SNAP_FIRST = 40,   // the snap picture p is entry 40 + p
        COUNT = 51,
    };

    CardImages() = default;
    ~CardImages();
    CardImages(const CardImages&) = delete;
    CardImages& operator=(const CardImages&) = delete;

    // Streams the archive into the bank (sized for its file); false (logged) when it
    // cannot be streamed.
    bool Stream(const char* archiveName, T_ARCBANK* bank);
    Archive* GetArchive() const { return m_Archive; }
    // Sets g_jokers to the flag, then binds the pictures by name (with g_snapDeck only
    // the back, the flip frames and the snap pictures; the jokers only with the flag). A
    // missing picture is logged and draws nothing.
    void Bind(bool jokers);
    Sprite2D* Get(int32_t entry) const { return entry >= 0 && entry < COUNT ? m_Images[entry] : nullptr; }
    // For tests: a picture in place of a bound one.
    void Set(int32_t entry, Sprite2D* image) {
        if (entry >= 0 && entry < COUNT) m_Images[entry] = image;
    }
    // The archive name of an entry ("IMG_CARD_BACK" ... "IMG_CARD_SNAP10") into buffer.
    static void EntryName(int32_t entry, char* buffer, int32_t size);

private:
    Archive* m_Archive = nullptr;
    Sprite2D* m_Images[COUNT] = {};
};

class CardDeck {
public:
    static constexpr int32_t kPackSize = 52;
    static constexpr int32_t kPackSizeWithJokers = 54;
    static constexpr int32_t kSnapDeckSize = 50;
    static constexpr int32_t kSnapPictures = 10;

    // Builds `packs` packs by the two global flags, makes g_cardImages this deck's
    // pictures, streams the pictures (none without a name or a bank) and shuffles.
    CardDeck(int32_t packs, const char* archiveName, T_ARCBANK* bank);
    // Releases the pictures and their archive; g_cardImages forgets them.
    ~CardDeck();
    CardDeck(const CardDeck&) = delete;
    CardDeck& operator=(const CardDeck&) = delete;

    // Every position i from the first takes the card at Rand(i + 1): each order is
    // equally likely. The next card is the first again.
    void Shuffle();
    // The next card; after the last, the first again.
    Card* Draw();
    int32_t Count() const { return int32_t(m_Cards.size()); }
    int32_t GetNext() const { return m_Next; }
    Card* GetCard(int32_t index) const {
        return index >= 0 && index < Count() ? m_Cards[size_t(index)] : nullptr;
    }
    CardImages& Images() { return m_Images; }

    // Arranges the deck so that the next draws give these cards in this order (each
    // is swapped in from wherever it lies in the deck). False, with the deck unchanged,
    // when a card is not in the deck, is asked twice, or more cards are asked than the
    // deck holds.
    bool Stack(const Card* cards, int32_t count);

private:
    std::vector<Card> m_Store;   // the cards themselves; their addresses never change
    std::vector<Card*> m_Cards;  // in dealing order
    int32_t m_Next = 0;
    CardImages m_Images;
};

// Set by the snap game while it exists; decks built meanwhile are snap decks and cards
// draw as snap pictures.
extern bool g_snapDeck;
// Cleared on entering the casino, set for the poker game with jokers and by every
// binding of card pictures.
extern bool g_jokers;
// The pictures of the deck built last (null when none is alive).
extern CardImages* g_cardImages;

// A picture of the current deck at its own size centred at (x, y), at the back's depth
// (used for the flip frames).
void DrawCardImage(int32_t x, int32_t y, int32_t entry);
// The back at 60 x 90 centred at (x, y), turned by the angle (degrees).
void DrawCardBack(int32_t x, int32_t y, uint32_t colour, float angle);
