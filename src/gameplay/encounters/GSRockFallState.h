#pragma once
// The rock fall. In a rock-fall region a trigger on the road (id 165) drops four
// boulders at the region's action point 713 (around the truck itself without one): rows
// of one, two and one rocks 8 apart, falling at 18 a second with a random spin. Hard
// impacts throw up dust and crash; the first rock to strike the truck knocks one unit of
// a cargo chosen at the start out of the trailer as a crate. In snowy regions (kind 12,
// ids 1 and 2) the rocks are snow-covered.

#include "actors/vehicles/GSParticleEmitter.h"
#include "core/Maths.h"
#include "core/Object.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/EventClips.h"
#include "sound/Sound3d.h"

#include <cstdint>

class Archive;
class GSRock;
class ResourceDef;
class SampleArchive;

class GSRockFallState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSRockFallState";
    static constexpr int32_t kKind = 16;
    static constexpr int32_t kTrigger = 165;
    static constexpr int32_t kActionPoint = 713;
    static constexpr int32_t kRocks = 4;
    static constexpr int32_t kRockTypes = 3;
    static constexpr float kSpacing = 8.0f;
    static constexpr float kLift = 1.5f;
    static constexpr float kFallSpeed = 18.0f;
    static constexpr float kImpactSpeed = 3.0f;
    static constexpr float kUnloadSeconds = 5.0f;
    static constexpr int32_t kCrateInstances = 2;

    explicit GSRockFallState(const LocalStateParams& params);
    ~GSRockFallState() override;

    void Draw() override;
    void DrawUnload() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void StepHook() override;
    int32_t UpdateSetup() override;
    int32_t UpdatePlay() override;

    // How many rocks a type has (1, 2, 1) and its model and graphics names.
    static int32_t RocksOfType(int32_t type) { return type == 1 ? 2 : 1; }
    static void TypeNames(int32_t type, bool snow, char* model, char* graphics, int32_t size);
    // Where rock n (0..3, by type row) starts for a fall point and its axes.
    static Vec3 RockStart(int32_t n, const Vec3& point, const Vec3& firstAxis, const Vec3& thirdAxis);

    void DropRocks(int32_t triggerIndex);
    void CheckHits();
    void LoseCargo();

    GSRock* GetRock(int32_t n) const { return n >= 0 && n < kRocks ? m_Rocks[n] : nullptr; }
    bool IsCargoLost() const { return m_CargoLost != 0; }
    bool IsSnow() const { return m_Snow != 0; }
    const ResourceDef* GetChosenCargo() const { return m_Chosen; }
    const Vec3& GetFallPoint() const { return m_FallPoint; }
    int32_t GetRockLoadStep() const { return m_RockLoadStep; }
    // Whether rock n has struck something hard (an object collision at the dust speed or
    // more) since it came.
    bool HasRockStruck(int32_t n) const { return n >= 0 && n < kRocks && (m_RocksStruck >> n & 1u) != 0; }
    Object* GetCrate() const { return m_Crate.Get(); }

protected:
    // LoadStep's answer for a step done without waiting.
    static constexpr int32_t kGoOn = 1;
    // One load step: -1 waiting, 0 done, kGoOn the next step may run now.
    int32_t LoadStep();

    MoverMgr* m_SmallManager = nullptr;
    int32_t m_RockLoadStep = 0;
    int32_t m_RockUnloadStep = 0;
    uint32_t m_RocksStruck = 0;
    GSRock* m_Rocks[kRocks] = {};
    int32_t m_TypeIds[kRockTypes] = {-1, -1, -1};
    int32_t m_Dust = -1;
    SampleArchive* m_Sounds = nullptr;
    Sound3d m_Smash[3];
    Sound3d m_Loop;
    Vec3 m_FallPoint{0.0f, 0.0f, 0.0f};
    Vec3 m_Axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    uint8_t m_CargoLost = 0;
    float m_UnloadTimer = kUnloadSeconds;
    Archive* m_CrateArchive = nullptr;
    ObjectRef m_Crate;
    GSResourceIconFlash m_Icon;
    ResourceDef* m_Chosen = nullptr;
    GSParticleEmitter m_DustEmitter;
    uint8_t m_Snow = 0;
    uint8_t m_Dropped = 0;
    uint8_t m_Registered = 0;
    uint8_t m_IconStarted = 0;
    uint8_t m_SoundsBound = 0;
    int32_t m_Waited = 0;
};
