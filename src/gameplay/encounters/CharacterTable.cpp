/*
 * Holds the cast as a constant array and answers two lookups on the same character number, which
 * is a row's position in that array. GetCharacterRow turns the number into a pointer to its row,
 * and GetTableNumber turns it into a cut-scene number by arithmetic alone, without reading the
 * row. A row inserted or moved therefore shifts the numbers after it and puts them out of step
 * with the ranges in GetTableNumber. Animation can be null on a mini too, as in rows 49 and 50.
 */
#include "gameplay/encounters/CharacterTable.h"

// The cast. The minis (45 to 50) are the crowd, the biker gang's rider (46, whom the
// biker chase asks for three of) and the animals that fill a scene's background; the
// crowd shares one animation archive.
const CharacterTableRow CharacterTable[kCharacterTableSize] = {
    {"ZELVIE_c.chr", 0, nullptr}, // 0
    {"AMBREL_c.chr", 0, nullptr}, // 1
    {"WENK_c.chr", 0, nullptr}, // 2
    {"TORNIK_c.chr", 0, nullptr}, // 3
    {"JUROR_c.chr", 0, nullptr}, // 4
    {"BARMAN_c.chr", 0, nullptr}, // 5
    {"SHERIFF_c.chr", 0, nullptr}, // 6
    {"OFFICER_c.chr", 0, nullptr}, // 7
    {"RIDER_c.chr", 0, nullptr}, // 8
    {"HOBO_c.chr", 0, nullptr}, // 9
    {"TRADER1_c.chr", 0, nullptr}, // 10
    {"TRADER2_c.chr", 0, nullptr}, // 11
    {"TRADER3_c.chr", 0, nullptr}, // 12
    {"TRADER4_c.chr", 0, nullptr}, // 13
    {"DEALER_c.chr", 0, nullptr}, // 14
    {"MECHANIC_c.chr", 0, nullptr}, // 15
    {"YARDHAND_c.chr", 0, nullptr}, // 16
    {"FARMER_c.chr", 0, nullptr}, // 17
    {"MINER_c.chr", 0, nullptr}, // 18
    {"FISHER_c.chr", 0, nullptr}, // 19
    {"LOGGER_c.chr", 0, nullptr}, // 20
    {"PREACHER_c.chr", 0, nullptr}, // 21
    {"DOCTOR_c.chr", 0, nullptr}, // 22
    {"TEACHER_c.chr", 0, nullptr}, // 23
    {"BANKER_c.chr", 0, nullptr}, // 24
    {"GROCER_c.chr", 0, nullptr}, // 25
    {"SMITH_c.chr", 0, nullptr}, // 26
    {"COOK_c.chr", 0, nullptr}, // 27
    {"PORTER_c.chr", 0, nullptr}, // 28
    {"DRIVER1_c.chr", 0, nullptr}, // 29
    {"DRIVER2_c.chr", 0, nullptr}, // 30
    {"DRIVER3_c.chr", 0, nullptr}, // 31
    {"STATIONER_c.chr", 0, nullptr}, // 32
    {"PILOT_c.chr", 0, nullptr}, // 33
    {"ALIEN_c.chr", 0, nullptr}, // 34
    {"SCHOOLKID_c.chr", 0, nullptr}, // 35
    {"GRANNY_c.chr", 0, nullptr}, // 36
    {"TOURIST_c.chr", 0, nullptr}, // 37
    {"SINGER_c.chr", 0, nullptr}, // 38
    {"DANCER_c.chr", 0, nullptr}, // 39
    {"GUARD_c.chr", 0, nullptr}, // 40
    {"CLERK_c.chr", 0, nullptr}, // 41
    {"NURSE_c.chr", 0, nullptr}, // 42
    {"POSTMAN_c.chr", 0, nullptr}, // 43
    {"MAYOR_c.chr", 0, nullptr}, // 44
    {"CROWDA_c.chr", 1, "CROWD_ANM.ARC"}, // 45
    {"BIKER_c.chr", 1, "BIKER_c_ANM.ARC"}, // 46: the biker gang's rider
    {"CROWDC_c.chr", 1, "CROWD_ANM.ARC"}, // 47
    {"CROWDD_c.chr", 1, "CROWD_ANM.ARC"}, // 48
    {"DOG_c.chr", 1, nullptr}, // 49
    {"BIRD_c.chr", 1, nullptr}, // 50
};

// The pointer leads into the static table, so it stays valid for the whole run and the caller must
// not free it. Callers need a null check: -1 and 51 both give null.
const CharacterTableRow* GetCharacterRow(int32_t character) {
    return character >= 0 && character < kCharacterTableSize ? &CharacterTable[character] : nullptr;
}

int32_t GetTableNumber(int32_t character) {
    // This test has to come first, because a negative number would pass the next one: -1 would
    // give 199.
    if (character < 0 || character >= kCharacterTableSize) return -1;
    if (character <= 4) return 200 + character;
    // The tests run upwards, so only 5 to 45 arrive here: 5 gives 250 and 45 gives 290.
    if (character <= 45) return 245 + character;
    if (character <= 49) return character;
    // Only 50 is left.
    return 295;
}
