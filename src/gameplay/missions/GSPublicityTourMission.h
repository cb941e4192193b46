#pragma once
// The publicity tour (mission 2, "PUBMISS.ARC", checkpoint group 162): a checkpoint race
// in the limousine with a speed limit of 20 mph at the checkpoints and crowds of screaming
// fans at them. Three fan groups take turns: the current checkpoint's and the next one's
// scream; passing a checkpoint lets the oldest group go, the others move up, a fresh one
// streams its samples for the checkpoint after, and the screen flashes white. A missing
// fan archive ("Mission2Girls%u") leaves that crowd silent, logged.

#include "gameplay/missions/GSCheckpointMission.h"
#include "sound/Sound3d.h"

#include <cstdint>

class SampleArchive;

class GSPublicityTourMission : public GSCheckpointMission {
public:
    static constexpr int32_t kMissionNumber = 2;
    static constexpr float kLimitMph = 20.0f;
    static constexpr float kNearRadius = 15.0f;
    static constexpr float kFarRadius = 30.0f;
    static constexpr int32_t kFlashStart = 255;
    static constexpr int32_t kFlashFall = 50;
    static constexpr int32_t kGroups = 3;

    struct FanGroup {
        SampleArchive* archive = nullptr;
        bool needsSetup = false;
        float radius = 0.0f;
        Matrix4 matrix = Matrix4::Identity();
        Sound3d sounds[2];
        bool bound = false;
    };

    GSPublicityTourMission();
    ~GSPublicityTourMission() override;

    void Setup() override;
    int32_t Load() override;
    int32_t UpdateSetup() override;
    int32_t UpdatePlay() override;
    void OnCheckpoint() override;
    void Draw() override;
    void Stop() override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;

    // The previous group goes, the indices rotate and, unless the race is done, the new
    // next group streams and the screen flashes.
    void RotateGroups(bool last);

    int32_t GetPrevious() const { return m_Previous; }
    int32_t GetCurrentGroup() const { return m_CurrentGroup; }
    int32_t GetNextGroup() const { return m_NextGroup; }
    int32_t GetFlash() const { return m_Flash; }
    FanGroup& Group(int32_t i) { return m_Groups[i]; }

protected:
    // Streams the group's crowd (tests stream none).
    virtual void StreamGroup(FanGroup& group);
    void ReleaseGroup(FanGroup& group);

private:
    void PlayGroup(FanGroup& group);

    FanGroup m_Groups[kGroups];
    int32_t m_Previous = 0;
    int32_t m_CurrentGroup = 1;
    int32_t m_NextGroup = 2;
    int32_t m_Flash = 0;
    int32_t m_NextCrowd = 0;
    LoadWait m_CrowdWait;
};
