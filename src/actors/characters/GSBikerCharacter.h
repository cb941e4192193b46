#pragma once
// GSBikerCharacter (mover keyword "BIKERCHARACTER"): a biker gang's rider. Seated on his
// bike he leans with its steering (his seated animation is a pose table); when the gang
// attacks and no other rider is busy, he stands up and leaps onto the player's trailer,
// rides, sways and falls off. If the bike loses its place beside the trailer while he
// stands up, he sits back down (the stand-up played backward). His chase state
// ("GSBikerState") owns him (BikerOwner) and hears "BIKER:FALLINGSTART",
// "BIKER:FALLINGEND", "BIKER:SWAYINGSTART" and "BIKER:SWAYINGEND" while his ride is
// past the point from which he may fall.
//
// Move network: 500 seated, 501 standing up (or sitting back), 502 leaping, 503 riding,
// 504/505 falling (first/second side), 506/507 swaying (first/second side).

#include "actors/characters/CharacterOwners.h"
#include "actors/characters/GSCharacter.h"

#include <cstdint>

class GSBiker;

class GSBikerCharacter : public GSHijacker {
public:
    GV_OBJECT_CLASS(GSBikerCharacter, GSHijacker)

    enum Node : int32_t { SEATED = 500, STANDING, LEAPING, RIDING, FALLING_FIRST, FALLING_SECOND, SWAYING_FIRST,
                          SWAYING_SECOND };
    // The most the lean pose moves in one update (animation time units).
    static constexpr float LEAN_STEP = 0.5f;

    GSBikerCharacter();
    ~GSBikerCharacter() override;

    void Reset() override;
    Mover* Clone() override;
    void ReadScript(ScriptReader& reader) override;
    bool OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) override;
    void OnNodeRunning(MoveNode* node) override;

    void OnDismounted() override;
    void OnFallingStart() override;
    void OnFallingEnd() override;
    void OnSwayingStart() override;
    void OnSwayingEnd() override;

    // The world position of his left foot ("Bip01 L Foot" under his root bone) once the
    // root bone has been found; `out` untouched otherwise.
    void GetLeftFootPosition(Vec3* out) const;
    void SetOwner(BikerOwner* owner) { m_Owner = owner; }
    BikerOwner* GetOwner() const { return m_Owner; }
    // Whether his bike is in place for a leap (beside the trailer, not wrecked).
    virtual bool BikeReadyForLeap();

    BikerOwner* m_Owner = nullptr;
    int32_t m_Direction = 1;

protected:
    void PlaceUnboarded(Vec3* position, float rotation[12]) override;
    void BlendStart(Vec3* position, float rotation[12]) override;

private:
    void Lean(MoveNode* node);
    void StandUp(MoveNode* node);
    void Tell(const char* text) const;
};
