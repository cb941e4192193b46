#pragma once
// The final mission of a career (mission 11): a timed duel with the rival, who drives the
// truck-it truck and drops bomb crates (OutroProps). Both trucks show a health bar; the
// career's bought upgrades change the player's truck (ramming, armour, engine, the cab
// feature, regeneration) and turbos can be collected and fired with the turbo upgrades.
// The rival's health at 0 wins: the outro music, the cut-scene "Outro.cut", the outro
// flashes and the credits follow, and the character's finish is recorded. The player's
// health at 0 or the time used up loses, without any of that. A duel without a rival
// truck is complete at once.

#include "camera/cutscene/CutSceneRequest.h"
#include "gameplay/hud/EventClips.h"
#include "gameplay/missions/GSMissionState.h"
#include "gameplay/missions/OutroProps.h"

#include <cstdint>

class UpgradeTable;

class GSOutroMission : public GSMissionState {
public:
    static constexpr const char* kStateName = "GSOutroMission";
    static constexpr int32_t kMissionNumber = 11;
    static constexpr const char* kCutScene = "Outro.cut";
    static constexpr const char* kPlaylist = "OUTROMUSIC";
    static constexpr float kSeconds = 300.0f;
    static constexpr float kRegeneration = 0.01f;
    static constexpr float kFullHealth = 100.0f;
    static constexpr uint32_t kBarDepth = 65275;
    // The owned upgrades the duel reads, by name id.
    enum Upgrade : int32_t { RAMMING = 352, ARMOUR = 353, ENGINE = 354, TURBO = 355, EXTRA_TURBOS = 356,
                             CAB_FEATURE = 357, REGENERATION = 359 };
    enum OutroStep : int32_t { OUTRO_RESULT = 0, OUTRO_CLEAR, OUTRO_LAND, OUTRO_LAND_WAIT, OUTRO_CUTSCENE,
                               OUTRO_WATCH, OUTRO_FLASHES, OUTRO_FADE };

    GSOutroMission();
    ~GSOutroMission() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    void LoadMissionPhysics(GameLaunchInfo* launch) override;
    int32_t UpdateIntro() override;
    int32_t UpdatePlay() override;
    int32_t UpdateOutro() override;
    void OnIntroDone() override;
    void OnResultDone() override;
    bool IsMissionComplete() override;
    bool IsMissionFailed() override;

    // The upgrade flags of an owned-upgrade table (none for null).
    void ReadUpgrades(const UpgradeTable* table);
    // The health image of a character name id (29 to 32), else null.
    static const char* HealthImage(int32_t characterNameId);

    bool HasUpgrade(Upgrade upgrade) const;
    int32_t GetTurboCount() const { return m_TurboCount; }
    int32_t GetTurboMaximum() const { return m_TurboMax; }
    int32_t GetOutroStep() const { return m_OutroStep; }
    bool IsFinalFade() const { return m_FinalFade; }
    OutroProps& Props() { return m_Props; }
    GSDamageBar& PlayerBar() { return m_PlayerBar; }
    GSDamageBar& RivalBar() { return m_RivalBar; }
    GSDrainMeter& TurboDisplay() { return m_Turbo; }

protected:
    // The rival's truck (the props' truck-it truck).
    virtual VehicleMover* RivalTruck() { return m_Props.GetTruck(); }
    // Whether the turbo display is still animating a turbo.
    virtual bool TurboAnimating() const { return m_Turbo.GetClipState() == GSDrainMeter::DRAINING; }
    // The profile's current character name id.
    virtual int32_t CharacterNameId() const;
    // The story's outro after a win: land, cut-scene, flashes (tests skip it).
    virtual int32_t RunWonOutro();

private:
    static void OnCutSceneFinished(int32_t value);
    void ApplyUpgrades();
    void UpdateClips();
    void UpdateMusic();
    void TurboCollected();
    void TurboPressed();
    bool ClipsHidden();
    void ReleaseStoryBlocks();

    OutroProps m_Props;
    GSDamageBar m_PlayerBar;
    GSDamageBar m_RivalBar;
    GSDrainMeter m_Turbo;
    CutSceneRequest m_Request;
    CutSceneReplyRecord m_LineRecord;
    int32_t m_TurboMax = 0;
    int32_t m_TurboCount = 0;
    bool m_Regeneration = false;
    bool m_TurboUpgrade = false;
    bool m_ExtraTurbos = false;
    bool m_Ramming = false;
    bool m_Armour = false;
    bool m_Engine = false;
    bool m_CabFeature = false;
    bool m_FinalFade = false;
    bool m_ClipsRegistered = false;
    bool m_LoadScreenHeld = false;
    bool m_PropsReleased = false;
    bool m_BlocksForced = false;
    int32_t m_OwnLoadStep = 0;
    int32_t m_OutroStep = OUTRO_RESULT;
    int32_t m_MusicStep = 0;
    int32_t m_UnloadStep = 0;
    LoadWait m_Wait;
};
