#pragma once
// The cast: the character files the game loads people on foot from, indexed by character
// number (0 to 50). Rows 0 to 3 are the four drivers (name ids 29 to 32, in order); the
// rest are the game's other characters and its townsfolk, the minis last of their
// groups. Beside it, the number by which a cut-scene's data names each character.

#include <cstdint>

struct CharacterTableRow {
    const char* file;      // the character file, "<NAME>_c.chr"
    uint8_t mini;          // a small background character
    const char* animation; // the animation archive, or null
};

constexpr int32_t kCharacterTableSize = 51;
extern const CharacterTableRow CharacterTable[kCharacterTableSize];

// The row of a character number, or null outside the table.
const CharacterTableRow* GetCharacterRow(int32_t character);

// The cut-scene number of a character: 200 + n for 0 to 4, 245 + n for 5 to 45, n for 46
// to 49 and 295 for 50; -1 outside the table.
int32_t GetTableNumber(int32_t character);
