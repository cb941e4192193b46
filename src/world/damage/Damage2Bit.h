#pragma once
// One damage part of a mover's damage model: a scene instance of the mover's model with
// its health, display and collision boxes, and what its health drives (see Damage2.h).

#include "core/Maths.h"
#include "core/Object.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Damage2;
class Mover;
class PCMaterial;
class ScriptReader;
class T_INSTANCE;

class Damage2Bit : public Object {
public:
    GV_OBJECT_CLASS(Damage2Bit, Object)

    static constexpr int32_t MAX_CHILDREN = 50;
    static constexpr int32_t MAX_ONOFF = 3;
    static constexpr int32_t MAX_FRAMES = 5;
    enum State : uint32_t { ATTACHED = 0, WOBBLING = 1, DETACHED = 2 };
    enum WobblerPhase : uint32_t { SWING_OUT = 0, FALL_BACK = 1, RATTLE = 2 };

    explicit Damage2Bit(Damage2* owner = nullptr);
    ~Damage2Bit() override;
    Damage2Bit(const Damage2Bit&) = delete;
    Damage2Bit& operator=(const Damage2Bit&) = delete;

    // Reads one BIT scope ("{" ... "}").
    void ReadScript(ScriptReader& reader);
    void CopyFrom(const Damage2Bit& source);
    void SetHealth(float health, bool recurse, bool absolute);
    virtual void TakeDamage(float amount, const Vec3& point);
    // Adds the health of the part (and its children) to the sum; count grows.
    float SumHealth(int32_t* count, bool countAll) const;
    void Reset() override;
    void Think() override;
    void Update() override;
    void ResetInstance();
    // Part motion (Damage2Motion.cpp).
    void Wobble();
    void WobblerStep();
    bool Detach();
    void ReleaseDetached();

    // Depth-first (the node, then its children) for the first instance whose upper-cased
    // name contains the given name upper-cased; the caller's text is not changed.
    static T_INSTANCE* FindInstance(T_INSTANCE* root, const char* name);

    // The falloff of a hit at the point (0 inside the display box, 1 at the collision
    // box's faces; an axis whose margin is 0 gives 1 outside the display box).
    float Falloff(const Vec3& point) const;

    Mover* GetMover() const;

    float m_Health = 100.0f;
    Matrix4 m_BaseMatrix = Matrix4::Identity();
    Vec3 m_SavedMin{0, 0, 0}, m_SavedMax{0, 0, 0};
    Vec3 m_BoundsMin{0, 0, 0}, m_BoundsMax{0, 0, 0};
    Vec3 m_CollisionMin{0, 0, 0}, m_CollisionMax{0, 0, 0};
    uint32_t m_State = ATTACHED;
    T_INSTANCE* m_Instance = nullptr;
    Damage2* m_Owner = nullptr;
    Mover* m_DetachedMover = nullptr;
    int16_t m_Mass = 1;
    int16_t m_Inertia[3] = {0, 0, 0};
    int16_t m_DamageTakenScale = 100;
    int16_t m_DamageGivenScale = 100;
    int16_t m_MorphScale = 100;
    int16_t m_WobbleMaxHealth = -1;
    int16_t m_WobbleMin[3] = {0, 0, 0};
    int16_t m_WobbleMax[3] = {0, 0, 0};
    int8_t m_WobbleDir[3] = {1, 1, 1};
    float m_WobbleAngle[3] = {0, 0, 0};
    T_INSTANCE* m_WobblePoint = nullptr;
    uint8_t m_Detachable = 0;
    uint8_t m_MorphAxes = 0;
    int8_t m_SwapCount = 0;
    uint16_t m_UprootTime = 0;
    uint8_t m_NoCollisions = 0;
    float m_SphereRadius = 0.0f;
    PCMaterial* m_WindowMaterial = nullptr;
    PCMaterial* m_ScratchMaterial = nullptr;
    PCMaterial* m_LightOnOff[MAX_ONOFF] = {};
    int32_t m_LightOnOffCount = 0;
    PCMaterial* m_LightFrames[MAX_FRAMES] = {};
    int32_t m_LightFrameCount = 0;
    float m_ScratchScale = 1.0f;
    float m_WindowScale = 1.0f;
    uint8_t m_LeftHeadlight = 0;
    uint8_t m_RightHeadlight = 0;
    uint8_t m_InWorldSpace = 0;
    uint8_t m_IsWobbler = 0;
    float m_WobblerMax = 0.0f, m_WobblerRattle = 0.0f, m_WobblerMin = 0.0f;
    float m_WobblerAngle = 0.0f, m_WobblerTarget = 0.0f;
    uint32_t m_WobblerPhase = RATTLE;
    uint8_t m_WobblerClockwise = 1;
    uint8_t m_WobblerActive = 0;
    T_INSTANCE* m_WobblerInstance = nullptr;
    T_INSTANCE* m_SwapNode = nullptr;
    int32_t m_PhysicsMaterial = 0;
    Sound3d m_Sound;
    Damage2Bit** m_Children = nullptr;
    int32_t m_ChildCount = 0;
    uint32_t m_BoundsFromScene = 0;
    // The morph weight the health gives (the instance's morph targets take it).
    float m_MorphWeight = 0.0f;
    // The swap level shown (-1 before any).
    int32_t m_SwapLevel = -1;
    // Copies of materials this part made and owns (only when no instance holds them).
    PCMaterial* m_OwnedMaterials[2] = {nullptr, nullptr};

private:
    void ReadChildBits(ScriptReader& reader);
    void ReadMaterialPair(ScriptReader& reader, bool window);
    void TakeBoundsFromInstance();
    void EndScope();
    void ApplySwap();
};
