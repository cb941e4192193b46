#pragma once
// The game's factories that the world calls by keyword (characters and vehicles of the
// level scripts), the game's level-script command reader, and the world's set-up with
// the game's limits.

#include <cstdint>

class Object;
class ScriptReader;
class World;

// A character or a plain mover by its type keyword (exact, case-sensitive); null for
// an unknown keyword.
Object* GSCreateCharacter(const char* keyword, int32_t a, int32_t b);

// One row of a factory table: the keyword, the name of the class it makes and its maker.
struct FactoryRow {
    const char* keyword;
    const char* className;
    Object* (*create)();
};
const FactoryRow* GetCharacterRows(int* count);
const FactoryRow* GetVehicleRows(int* count);

namespace GSGameLoadScript {
// A vehicle by its type keyword; as GSCreateCharacter.
Object* CreateVehicle(const char* keyword);
// The game's commands: "}" 0 and "{" 1 return at once; "BLOCKSWAPS" 2 reads the block
// swaps' scope (GSBlockSwapManager) and "GSLANDBLOCKEXTRA" 3 is the land-block extra
// command (kind record { ... }) of the game's extras; any other word goes to the base reader. The
// command's number, or the base reader's answer.
int32_t ParseCommand(ScriptReader& reader, const char* word);
} // namespace GSGameLoadScript

namespace GSWorld {
// The world with the game's twelve values, its mass scale reset, the game's contact callbacks,
// the chassis physics type 2 and the AI route registry reset.
void Init(World& world);
} // namespace GSWorld
