#pragma once
// The hobo by the road. Entering a hobo region loads the hobo through a manager of his
// own ("HOBOCHARACTER_MANAGER") and stands him at the region's action point 23 with an
// arrow above him and a meter on the HUD. When the player passes slowly he jumps onto the
// trailer; if he is still aboard when the encounter is asked to end he hops off at his
// destination and the player earns the hobo bonus. A hobo who falls off earns nothing.
//
// The running encounter is g_CurrentHoboState (set by the constructor, cleared by the
// destructor); the hobo calls back into it through HoboOwner.

#include "actors/characters/CharacterOwners.h"
#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/hud/ChaseHuds.h"
#include "core/Object.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>

class Archive;
class GSHoboCharacter;
class UserData;

class GSHoboState : public GSLocalState, public HoboOwner {
public:
    static constexpr const char* kStateName = "GSHoboState";
    static constexpr const char* kManagerName = "HOBOCHARACTER_MANAGER";
    static constexpr int32_t kKind = 15;
    static constexpr int32_t kHoboId = 23;
    static constexpr int32_t kActionPoint = 23;
    static constexpr int32_t kTallyLine = 8;
    static constexpr int32_t kMapIconKind = 8;
    static constexpr int32_t kCameraMode = 6;
    static constexpr float kWidgetCloseSeconds = 10.0f;

    explicit GSHoboState(const LocalStateParams& params);
    ~GSHoboState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    bool CanLeave() override;
    int32_t UpdatePlay() override;
    bool IsChaseShowing() const override { return m_WidgetShown && m_Widget.GetClipState() != GSHoboHud::OFF; }

    void StartEncounter() override;
    void EndEncounter(bool rideCompleted) override;
    static bool IsWidgetActive();

    // The animation set of a trailer type (1 tanker, 2 fridge, 3 flatbed; else 0) and
    // the set's animation file and archive.
    static int32_t AnimationSet(int32_t trailerType);
    static const char* AnimationFile(int32_t set);
    static const char* AnimationArchive(int32_t set);

    GSHoboCharacter* GetHobo() const { return Hobo(); }
    GSHoboCharacter* Hobo() const;
    bool IsAboard() const { return m_Aboard != 0; }
    // The game is being finished: the hobo stays aboard, neither set down nor paid for.
    void LeaveOnBoard() {
        m_LeftOnBoard = 1;
        m_Aboard = 0;
    }
    bool IsStarted() const { return m_Started != 0; }
    bool WasPaid() const { return m_Paid != 0; }
    int32_t GetHoboLoadStep() const { return m_HoboLoadStep; }
    int32_t GetHoboUnloadStep() const { return m_HoboUnloadStep; }
    GSPointHighlight& Arrow() { return m_Arrow; }

protected:
    // The hobo's manager slot (tests give their own).
    virtual MoverMgr** HoboManagerSlot() { return &m_HoboManager; }

    uint8_t m_WidgetCloseAllowed = 1;
    int32_t m_HoboLoadStep = 0;
    int32_t m_HoboUnloadStep = 0;
    UserData* m_Point = nullptr;
    MoverMgr* m_HoboManager = nullptr;
    char m_CharacterFile[32] = {};
    char m_GraphicsName[32] = {};
    // Weak: the hobo is his manager's and may go first when the game quits.
    ObjectRef m_HoboRef;
    int32_t m_HoboType = -1;
    Archive* m_IconArchive = nullptr;
    int32_t m_Started = 0;
    GSHoboHud m_Widget;
    uint8_t m_LeftOnBoard = 0;
    uint8_t m_Aboard = 0;
    int32_t m_AnimationSet = 0;
    int32_t m_SavedCameraMode = 34;
    uint8_t m_CameraSaved = 0;
    GSPointHighlight m_Arrow;
    Archive* m_HighlightArchive = nullptr;
    uint8_t m_WidgetShown = 0;
    uint8_t m_Paid = 0;
    uint8_t m_IconAdded = 0;
    uint8_t m_Delivered = 0;
    float m_WidgetTimer = 0.0f;
    int32_t m_Waited = 0;
};

extern GSHoboState* g_CurrentHoboState;
