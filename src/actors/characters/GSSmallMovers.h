#pragma once
// The small movers of the encounters: GSRock (keyword "ROCK"), the rock-fall's rocks,
// which take a sphere as collision model; GSAlien (keyword "ALIEN"), a character that
// never reads its transform back from a physics body, so it stays exactly where its
// movement puts it; GSCollectableMover (keyword "GSCOLLECTABLEMOVER"), a plain mover of
// its own type. Their types let the encounter states find them in the world.

#include "actors/characters/GSCharacter.h"
#include "core/Object.h"
#include "world/movers/Mover.h"

#include <cstdint>

class Object;

class GSRock : public Mover {
public:
    GV_OBJECT_CLASS(GSRock, Mover)

    // The collision material of rocks in the world's table.
    static constexpr int32_t MATERIAL = 2;

    GSRock() = default;
    // A sphere around the middle of the model's box (with all its children); a radius
    // of 0 or more is taken as it is, a negative one means half the box's height. False
    // (logged) without a world to make it in.
    bool SetupCollision(float radius);
};

class GSAlien : public GSCharacter {
public:
    GV_OBJECT_CLASS(GSAlien, GSCharacter)

    GSAlien() = default;
    // Its movement alone places it: nothing is read back from a body.
    void SyncFromBody() override {}
    Mover* Clone() override;
    // The three axis rows of the matrix become the alien's; its position stays.
    void SetOrientation(const Matrix4& matrix);
};

class GSCollectableMover : public Mover {
public:
    GV_OBJECT_CLASS(GSCollectableMover, Mover)

    GSCollectableMover() = default;
    // A new collectable mover for the keyword "GSCOLLECTABLEMOVER"; null for any other
    // word (the factory then tries its next keyword).
    static Object* Create(const char* keyword, int32_t a, int32_t b);
};
