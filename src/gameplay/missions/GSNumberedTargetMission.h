#pragma once
// The numbered-target mission kind: the player must smash every object of a target
// archive whose instances are named by a prefix and a two-digit number ("dummy-phone01",
// "dummy-phone02", ...) before the timer runs out. Each target is followed by a map
// beacon with its icon on the HUD's map; the three nearest unsmashed targets carry a
// spinning arrow, and each smash adds the smashed object's bonus byte to the timer as
// seconds. The target archive is loaded into the mission bank and its bodies are made
// smashable objects of the world, so that the truck's strikes post smash events.

#include "gameplay/missions/GSMissionState.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>
#include <vector>

class Archive;
class MapBeacon;
class T_INSTANCE;

class GSNumberedTargetMission : public GSMissionState {
public:
    static constexpr int32_t kArrows = 3;
    static constexpr int32_t kExtraSlots = 5;
    static constexpr float kDefaultSeconds = 30.0f;
    static constexpr float kArrowSpin = 6.2831855f;
    static constexpr float kArrowScale = 2.0f;
    static constexpr int32_t kClipDepth = 65423;

    // One target: its beacon and the arrow it carries (or none).
    struct Target {
        MapBeacon* beacon = nullptr;
        GSPointHighlightEntry* arrow = nullptr;
    };

    GSNumberedTargetMission();
    ~GSNumberedTargetMission() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void StepHook() override;
    int32_t UpdateSetup() override;
    int32_t UpdatePlay() override;
    void OnSetupDone() override;
    void OnIntroDone() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    void OnPlayStart() override;
    void OnCleanup() override;
    void OnUpdate() override;
    bool IsMissionComplete() override { return m_TargetCount > 0 && m_TargetsHit >= m_TargetCount; }

    // The kind's own slots.
    virtual void OnTargetHit(int32_t target);
    // A beacon that follows the instance.
    virtual MapBeacon* CreateTarget(T_INSTANCE* instance);

    void SetHitClip(const char* name);
    void SetTargetArchive(const char* name);
    void SetTargetPrefix(const char* prefix);

    // The prefix followed by a digit.
    bool IsTargetName(const char* name) const;
    // The target archive's instances with a target name.
    int32_t CountTargets();

    // One smash of an instance (the smashable's group) of `archive` with its bonus byte:
    // an unhit target of the target archive that is the instance or holds it loses its
    // icon and the bonus goes onto the timer. True when a target was struck.
    bool OnSmash(T_INSTANCE* instance, const Archive* archive, uint8_t bonus);

    int32_t GetTargetCount() const { return m_TargetCount; }
    int32_t GetTargetsHit() const { return m_TargetsHit; }
    int32_t GetTargetsMade() const { return static_cast<int32_t>(m_Targets.size()); }
    Target& GetTarget(int32_t i) { return m_Targets[static_cast<size_t>(i)]; }
    Archive* GetTargetArchive() const { return m_TargetArchive; }
    const char* GetTargetPrefix() const { return m_Prefix; }
    const char* GetTargetArchiveName() const { return m_TargetArchiveName; }
    const char* GetHitClipName() const { return m_HitClipName; }
    GSPointHighlightArray& Highlights() { return m_Highlights; }

protected:
    // Tests hand a loaded target archive over in place of the streamed one.
    void UseTargetArchive(Archive* archive) { m_TargetArchive = archive; }
    // The target archive's bodies as the world's smashable objects (once).
    void RegisterTargets();
    // Counts the targets and makes a beacon for each "prefix%02d" (1, 2, ...) found.
    void MakeTargets();
    // Each target struck since the last tick is counted (OnTargetHit); every beacon
    // follows its target, a struck one becoming done.
    void CountHits();
    // One target's distance to the truck, in turn, skipping the finished ones.
    void MeasureNextTarget();
    // The nearest target without an arrow takes a free one; with none free the farthest
    // arrow is let go when its target is farther than that one.
    void AssignArrows();

private:
    void ReleaseArrow(Target& target);
    void DestroyTargets();

    int32_t m_NextNumber = 0;
    int32_t m_TargetCount = -1;
    int32_t m_TargetsHit = 0;
    bool m_TargetsCreated = false;
    std::vector<Target> m_Targets;
    FlashMovieDialog m_HitClip;
    char m_HitClipName[kArchiveNameLength] = {};
    char m_TargetArchiveName[kNameLength] = {};
    char m_Prefix[kNameLength] = {};
    Archive* m_TargetArchive = nullptr;
    bool m_TargetsRegistered = false;
    int32_t m_NextMeasured = 0;
    GSPointHighlightArray m_Highlights;
    int32_t m_LoadStep = 0;
    LoadWait m_TargetWait;
    LoadWait m_UnloadWait;
    int32_t m_UnloadStep = 0;
};
