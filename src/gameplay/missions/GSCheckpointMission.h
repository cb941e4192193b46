#pragma once
// The checkpoint mission kind: a timed race through the trigger gates of one group in
// order (index 0, 1, ...). Each gate passed adds its own seconds (the trigger's value) to
// the timer; passing one at or above the speed limit does not count. The current
// checkpoint stands as a gate: two flag posts (the mission archive's first instance and
// clones of it), a waving banner between them and a projected light on the road; the
// current and next checkpoints have map icons. Two gate records take turns: the new
// checkpoint reuses the one that showed the older checkpoint.
//
// Speed triggers (the group id + 1, indexed by the checkpoint they lead to) set the
// limit from their value and show it (text 372) once per checkpoint, while a limit of
// 999 or less is in force (1000 = none).
//
// A missing post model, banner material ("CHECKPOINTFLAG"), projector material
// ("BLANKPROJMAT"), projector image ("BLANKPROJ") or map icon image is logged, and the
// gate is shown without it.

#include "gameplay/missions/CheckpointBanner.h"
#include "gameplay/missions/GSMissionState.h"

#include <cstdint>
#include <memory>

class Mover;
class PCMaterial;
class Projector;
class T_INSTANCE;
class UserData;

class GSCheckpointMission : public GSMissionState {
public:
    static constexpr float kNoLimit = 1000.0f;
    static constexpr float kLimitInForce = 999.0f;
    static constexpr float kMphPerMetreSecond = 2.23704f;
    static constexpr uint32_t kLimitText = 372;
    static constexpr float kBannerWidth = 20.0f;
    static constexpr float kBannerHeight = 2.0f;
    static constexpr float kBannerAbove = 4.0f;
    static constexpr float kQuadBeyond = 0.2f;
    static constexpr float kQuadHalfWidth = 1.0f;
    static constexpr float kProjectorAbove = 10.0f;
    static constexpr int32_t kClipDepth = 65423;
    static constexpr int32_t kIconSize = 20;

    struct Gate {
        T_INSTANCE* postA = nullptr;
        T_INSTANCE* postB = nullptr;
        std::unique_ptr<CheckpointBanner> banner;
        Projector* projector = nullptr;
        int32_t index = -1;
        PCMaterial* material = nullptr;
        Vec3 quad[4] = {};
        Vec3 ends[2] = {};
    };

    GSCheckpointMission();
    ~GSCheckpointMission() override;

    void Draw() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void StepHook() override;
    void OnNotify(int32_t value) override;
    int32_t UpdateSetup() override;
    int32_t UpdateIntro() override;
    void OnUpdate() override;
    bool IsMissionComplete() override { return m_Count > 0 && m_Current >= m_Count; }
    virtual void OnCheckpoint() {}

    void SetHitClip(const char* name);
    void SetCheckpointGroup(int32_t id) { m_Group = id; }
    void SetCheckpointCount(int32_t count) { m_Count = count; }
    void SetSpeedLimit(float mph) { m_SpeedLimit = mph; }

    // The checkpoint (group, index): the current icon goes there and the older gate
    // shows it; the next icon goes to index + 1, or goes when there is none.
    void ShowCheckpoint(int32_t index);
    // The gate spans the point's two ends.
    void BuildGate(Gate& gate, const UserData* point);
    void OnCheckpointPassed();
    // One crossing of the current checkpoint by the truck at that speed (metres a
    // second) with the trigger's seconds: false when it was too fast to count.
    bool PassCheckpoint(float speed, int32_t seconds);
    // The step's trigger events of the truck: the current checkpoint's gate, then its
    // speed trigger.
    void CheckTriggers(Mover* truck);
    // One crossing of the current checkpoint's speed trigger with its limit.
    void OnSpeedTrigger(int32_t limit);

    int32_t GetCheckpointGroup() const { return m_Group; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetCurrent() const { return m_Current; }
    float GetSpeedLimit() const { return m_SpeedLimit; }
    bool HasNext() const { return m_NextExists; }
    bool HasCurrentCheckpoint() const { return m_CurrentExists; }
    bool IsSpeedTextShown() const { return m_SpeedText; }
    Gate& GetGate(int32_t i) { return m_Gates[i == 0 ? 0 : 1]; }
    PositionedObject& CurrentHolder() { return m_Holders[0]; }
    PositionedObject& NextHolder() { return m_Holders[1]; }
    FlashMovieDialog& HitClip() { return m_HitClip; }

protected:
    // The checkpoint point (group, index): user points first, else the global ones.
    virtual UserData* FindCheckpoint(int32_t index);
    // How many checkpoints the group has.
    virtual int32_t CountCheckpoints();
    // Posts, banners and projectors from the mission archive.
    void BuildGates(Archive* archive);
    void RemoveHolderIcons();

    int32_t m_Group = 0;
    int32_t m_Count = 0;
    int32_t m_Current = 0;
    float m_SpeedLimit = kNoLimit;
    bool m_CurrentExists = false;
    bool m_NextExists = false;
    PositionedObject m_Holders[2];

private:
    void DrawGate(Gate& gate);
    void ReleaseGates();

    int32_t m_SetupStep = 0;
    // The archive's post: gate 0's first; the other posts are copies of it.
    T_INSTANCE* m_PostMaster = nullptr;
    Gate m_Gates[2];
    FlashMovieDialog m_HitClip;
    char m_HitClipName[kArchiveNameLength] = {};
    bool m_StartSaid = false;
    bool m_SpeedText = false;
    int32_t m_KindLoadStep = 0;
    LoadWait m_ClipWait;
};
