#pragma once
// The item layout of a saved profile, written out by hand from the save format: the
// profile's fields, the trading world's progress, the career, the launch block, the
// hidden objects and the radio, one entry per save item in order. Tests use it to
// reach the bytes of one item in a save (a count, a name) and to cut a save at every
// item boundary; the save benchmark uses the sizes to write a flat run of the same
// items. Header only, so that the benchmarks can use it without the test library.

#include <cstdint>
#include <cstring>
#include <vector>

namespace profilelayout {

struct Item {
    int32_t offset = 0; // from the start of the data (after the 20-byte header)
    int32_t size = 0;
    const char* what = ""; // a name for the items tests look for, else ""
};

class Builder {
public:
    void Add(int32_t size, const char* what = "") {
        items.push_back(Item{offset, size, what});
        offset += size;
    }
    void Repeat(int32_t count, int32_t size) {
        for (int32_t i = 0; i < count; ++i) {
            Add(size);
        }
    }
    std::vector<Item> items;
    int32_t offset = 0;
};

// A cargo hold: the container, the slot count and 36 slots of {units, total, resource}.
inline void CargoHold(Builder& b) {
    b.Add(4);
    b.Add(4, "cargo slot count");
    for (int32_t i = 0; i < 36; ++i) {
        b.Repeat(3, 4);
    }
}

// Every item of a save holding `hiddenObjects` hidden objects.
inline std::vector<Item> Items(int32_t hiddenObjects) {
    Builder b;
    // The profile's own fields.
    b.Add(11, "ident");
    b.Add(9, "player name");
    b.Add(1);                    // saved flag
    b.Add(4, "controller");      // controller configuration (ident 14)
    b.Repeat(2, 1);              // vibration flags
    b.Repeat(4, 4);              // game mode, saved value, career and mission launch values
    b.Add(1);                    // career begun
    b.Repeat(3, 4);              // three saved values
    b.Repeat(2, 1);              // intro flag, career finished
    b.Add(4, "journey countdown");
    b.Repeat(2, 1);              // last saved flag, settings kept
    b.Repeat(12, 1);             // bribe flags
    // The world: 12 towns' producers, 11 traders, 6 jurors, spares, 6 barmen, 12 missions.
    for (int32_t town = 0; town < 12; ++town) {
        b.Add(4, "producer count");
        b.Repeat(36 * 3, 4);
    }
    for (int32_t trader = 0; trader < 11; ++trader) {
        b.Add(4, "trader"); // town
        b.Repeat(36 * 6, 4);
        b.Add(1);
        b.Add(4);
        b.Add(1);
    }
    for (int32_t juror = 0; juror < 6; ++juror) {
        b.Add(1, "juror");
        b.Repeat(2, 4);
    }
    b.Repeat(4, 4); // spare values
    for (int32_t barMan = 0; barMan < 6; ++barMan) {
        b.Add(1);
        b.Repeat(2, 4);
    }
    b.Repeat(12 * 2, 1); // mission status and countdown
    b.Add(4, "journey count");
    b.Add(4, "seed word");
    b.Add(4);
    b.Add(4, "gallery item count");
    b.Repeat(22 * 2 + 116 * 2, 1);
    b.Add(4, "tip count");
    b.Repeat(53, 1);
    // The career.
    b.Add(4, "cash");
    b.Repeat(2, 4); // character, first counter
    b.Add(4);       // town
    CargoHold(b);   // the cab
    b.Repeat(2, 4); // truck, design
    CargoHold(b);   // the trailer
    for (int32_t record = 0; record < 3; ++record) {
        b.Repeat(4, 4);
    }
    b.Repeat(2, 4); // visits, total profit
    b.Repeat(36 * 3, 4);
    b.Repeat(3, 4); // delivery option, from, to
    b.Repeat(2, 4); // kept values
    b.Add(1);       // isRight
    b.Add(4, "delivery time count");
    b.Repeat(3, 4);
    b.Repeat(2, 1); // tally bytes
    for (int32_t line = 0; line < 10; ++line) {
        b.Add(1);
        b.Add(4);
    }
    b.Add(4);         // extra total
    b.Repeat(13, 1);  // career upgrades
    b.Add(4);         // second counter
    // The launch block.
    b.Add(4);
    b.Add(1);
    b.Repeat(2, 4);
    b.Add(1);
    b.Repeat(3, 4);
    b.Add(1);
    b.Repeat(3, 4);
    b.Add(1);
    b.Repeat(2, 4);
    b.Add(32, "route map");
    b.Add(1);
    b.Add(4);
    b.Add(32, "second name");
    b.Add(4);
    // The hidden objects and the radio.
    b.Add(4, "hidden object count");
    for (int32_t i = 0; i < hiddenObjects; ++i) {
        b.Add(32, "hidden object name");
        b.Repeat(3, 4);
        b.Add(1);
    }
    b.Repeat(2, 4);
    return b.items;
}

// The first item named `what` (its index), or -1.
inline int32_t Find(const std::vector<Item>& items, const char* what, int32_t nth = 0) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (std::strcmp(items[i].what, what) == 0 && nth-- == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace profilelayout
