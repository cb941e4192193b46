#pragma once
// GSPoliceCharacter (mover keyword "POLICECHARACTER"): the officer whom the police
// helicopter lowers onto the player's trailer. His encounter state names the trailer as
// his carrier (AttachTo) and hooks him under the helicopter's rope node (AttachToRope);
// he hangs there (mode 0) until the helicopter lets go (StartDrop), drops in a short arc
// onto the carrier's "cop" node (mode 1, as long as his hanging animation lasts) and,
// landed (mode 2), tells "GSCopState" "HeliCopLanded" on every update and rides on the
// trailer until the chase state makes him fall (GSHijacker::SetBehaviour).
//
// Move network: 500 hanging then dropping, 501 landing, 502 riding, 503/504 falling
// (first/second side).
//
// Script: the character's scopes, then POLICECHARACTER { LAND_INSTANCE name }; a wrong
// scope word is logged and read on. Without a carrier or its "cop" node he keeps
// hanging; without a rope node or helicopter he stays where he is.

#include "actors/characters/GSCharacter.h"

#include <cstdint>

class GSPoliceHelicopter;
class ScriptReader;

class GSPoliceCharacter : public GSHijacker {
public:
    GV_OBJECT_CLASS(GSPoliceCharacter, GSHijacker)

    enum Node : int32_t { HANGING = 500, LANDING, RIDING, FALLING_FIRST, FALLING_SECOND };
    enum Mode : int32_t { MODE_HANGING = 0, MODE_DROPPING = 1, MODE_LANDED = 2 };
    // The land instance name's room (31 characters and the terminator).
    static constexpr int32_t LAND_NAME_SIZE = 32;
    // The drop's height: 1.25 x the start height at t = 0.3 (cos((t - 0.3) x pi / 1.4)).
    static constexpr float ARC_PEAK = 1.25f;
    static constexpr float ARC_PEAK_TIME = 0.3f;
    static constexpr float ARC_FREQUENCY = 2.243995f;

    GSPoliceCharacter();

    // The mover as an officer, or null.
    static GSPoliceCharacter* Cast(Object* mover) { return ObjectCast<GSPoliceCharacter>(mover); }

    void Reset() override;
    Mover* Clone() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    // Placement by mode: under the rope node while hanging, on the drop's arc, then at
    // the cop node, turned as the helicopter or the carrier.
    void SyncFromBody() override;
    bool OnActionTransition(int32_t action, MoveAction* record, MoveLink* link, float progress) override;
    void OnNodeRunning(MoveNode* node) override;

    // The carrier he lands on (the trailer); null forgets it. (The object's own
    // AttachTo, by owner and value, stays as it is.)
    using GSHijacker::AttachTo;
    void AttachTo(Mover* carrier);
    void AttachToRope(GSPoliceHelicopter* helicopter);
    void StartDrop() { m_DropRequested = 1; }
    void StepDrop();
    // The drop's offset from the cop node (carrier's axes) at t (0..1) for a start offset.
    static Vec3 DropOffset(float t, const Vec3& start);

    int32_t GetMode() const { return m_Mode; }
    bool IsLanded() const { return m_Landed != 0; }
    const char* GetLandInstanceName() const { return m_LandInstance; }
    Mover* GetCarrier() const { return static_cast<Mover*>(m_Carrier.Get()); }

    // ---- Fields, in order ----------------------------------------------------------------
    ObjectRef m_RopeCarrier;
    T_INSTANCE* m_RopeNode = nullptr;
    int32_t m_Mode = MODE_HANGING;
    ObjectRef m_Carrier;
    uint8_t m_DropRequested = 0;
    uint8_t m_Landed = 0;
    uint8_t m_Dropping = 0;
    float m_DropDuration = 0.0f;
    float m_DropTime = 0.0f;
    Vec3 m_DropTarget{0.0f, 0.0f, 0.0f};
    Vec3 m_DropStartOffset{0.0f, 0.0f, 0.0f};
    char m_LandInstance[LAND_NAME_SIZE] = {};
    T_INSTANCE* m_CopNode = nullptr;

protected:
    const char* RideNodeName() const override { return "bikerPos"; }

private:
    GSPoliceHelicopter* RopeCarrier() const;
    void CopyOfficer(const GSPoliceCharacter* source);
    uint8_t m_RideNodeTaken = 0;
};
