#pragma once
// A roadside sub-trader (local type 7, mode 9; kind 9). It starts when the player's
// truck enters a land region of kind 6: the region's id (0 to 4) is the sub-trader
// number. It loads the trader's character at its stand (action point 22, index id + 1),
// shows the parking spot (action point 46, index id + 7) with a point highlight, and when
// the truck stops on the spot (within 10 m, at 10 or slower, no police chase) it hands
// the visit to GSSTSpawnerState, its child. After a visit the spot is offered again
// once the truck has been 25 m away. Leaving the region ends the encounter, after the
// highlight has faded.
//
// A town whose first trader is a sub-trader not yet unlocked gets no character and no
// highlight: the state only runs its region test.

#include "gameplay/encounters/GSLocalState.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>

class Archive;
class GSCharacterLoadingState;
class Location;
class Mover;
class UserData;

// Set when a scene starts on a sub-trader's spot; read and cleared by the next encounter.
extern uint8_t g_StartAtSubTrader;

class GSSubTraderState : public GSLocalState {
public:
    static constexpr const char* kStateName = "GSSubTraderState";
    static constexpr int32_t kLocalType = 7;
    static constexpr int32_t kLocalMode = 9;
    static constexpr const char* kHighlightArchive = "HighlightArc.arc";
    static constexpr float kVisitSpeed = 10.0f;
    static constexpr float kVisitDistanceSq = 100.0f;
    static constexpr float kLeaveDistanceSq = 625.0f;
    static constexpr int32_t kSubTraders = 5;

    explicit GSSubTraderState(const LocalStateParams& params);
    ~GSSubTraderState() override;
    static States::BaseState* Make(const GSLocalMessage& message);
    // The scene set-up at a town with a sub-trader: the next encounter starts on its spot.
    static void PrepareArrival();
    // The character of a sub-trader number (0..4), -1 outside.
    static int32_t CharacterFor(int32_t subTrader);

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnChildEnded(States::BaseState* child, bool isSubState) override;
    int32_t UpdatePlay() override;
    int32_t UpdateOutro() override;
    void OnResultDone() override;
    void Draw() override;

    bool IsVisiting() const { return m_Visiting != 0; }
    bool IsReturning() const { return m_Returning != 0; }
    bool HasTrader() const { return m_TraderPresent != 0; }
    Location* GetTown() const { return m_Town; }
    GSPointHighlight& GetHighlight() { return m_Highlight; }
    Mover* GetCharacter() const { return m_Character; }
    int32_t GetCharacterNumber() const { return m_CharacterNumber; }
    // 0-3; 3 once the character is placed and the highlight set up.
    int32_t GetLoadStep() const { return m_Step; }

protected:
    // One play tick with the truck's position and speed (the tests drive it directly);
    // the result of UpdatePlay.
    int32_t PlayTick(const Vec3& truck, float speed, bool chase);
    // Starts the visit: the spawner child, the truck held on the spot.
    virtual void StartVisit();
    // The stand and the spot as Load finds them (the tests place their own).
    void SetPoints(UserData* stand, UserData* spot);

private:
    int32_t m_CharacterNumber;
    GSCharacterLoadingState* m_Loader = nullptr;
    Mover* m_Character = nullptr;
    UserData* m_Stand = nullptr;
    UserData* m_Spot = nullptr;
    uint8_t m_Visiting = 0;
    int32_t m_Step = 0;
    Location* m_Town = nullptr;
    uint8_t m_PopFadePending = 0;
    uint8_t m_TraderPresent = 1;
    GSPointHighlight m_Highlight;
    Archive* m_HighlightArchive = nullptr;
    uint8_t m_Returning = 0;
    uint8_t m_LoadScreenPopped = 0;
    uint8_t m_UnloadReleased = 0;
};
