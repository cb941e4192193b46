#pragma once
// Character loading (local messages 9 and 13): loads a list of characters of the cast
// (CharacterTable) through up to three mover managers of the in-game state, holds them
// while it runs and releases them when it is asked to leave. Other states poll its loaded
// flag, read its movers (GetCharacter) or wait for its end.
//
// The full-size characters go to the pair's first "CHAR_MANAGER" (the first of them to a
// second one of its own when the request splits it off), the minis to the shared
// "MINI_CHAR_MAN". A character asked for with a count of 0 makes no mover and is not
// waited for; a character file that cannot be loaded is logged and, after a bounded wait,
// not waited for either.

#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSStagedState.h"

#include <cstdint>

class GSGameState;
class Mover;
class MoverMgr;
class T_ARCBANK;

struct CharacterRequest {
    static constexpr int32_t MAX = 11;
    int32_t characters[MAX] = {};
    uint8_t counts[MAX] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int32_t characterCount = 0;
    int32_t firstMini = 0;
    int32_t animationBudgets[3] = {-1, -1, -1};
    T_ARCBANK* graphicsBank = nullptr;
    T_ARCBANK* animationBank = nullptr;
    uint8_t ownBanks = 0;
    uint8_t splitFirst = 0;

    // The request a local message carries (its payload read as the request; a message
    // carries no banks).
    static CharacterRequest FromPayload(const LocalPayload& payload);
    void ToPayload(LocalPayload& payload) const;
};

// Posts the request as a character-loading local message (type 9) of that mode to the
// running in-game state; false without one.
bool PostCharacterRequest(const CharacterRequest& request, int32_t mode);

// Where the loading's managers live: the in-game state's slots, or a test's.
struct CharacterManagerSlots {
    MoverMgr** first = nullptr;
    MoverMgr** second = nullptr;
    MoverMgr** mini = nullptr;
};

class GSCharacterLoadingState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSCharacterLoadingState";
    static constexpr const char* kManagerName = "CHAR_MANAGER";
    static constexpr const char* kMiniManagerName = "MINI_CHAR_MAN";
    static constexpr int32_t kGraphicsBudget = 1310720;
    static constexpr int32_t kScriptBudget = 4096;
    static constexpr int32_t kAnimationBudget = 819200;
    static constexpr int32_t kMiniGraphicsBudget = 360448;
    static constexpr int32_t kMiniScriptBudget = 2048;
    static constexpr int32_t kMiniAnimationBudget = 71680;

    // pair: the manager pair when not negative (type 13 gives 1), else 0; own banks
    // always use pair 1.
    GSCharacterLoadingState(const CharacterRequest& request, T_ARCBANK* graphicsBank, int32_t pair);
    ~GSCharacterLoadingState() override;

    // Registers the makers of local messages 9 and 13.
    static void Register();

    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    int32_t UpdatePlay() override { return GOING_ON; }

    // The mover of the n-th character once loaded; null before, or for n outside the list.
    Mover* GetCharacter(int32_t n) const;
    bool IsLoaded() const { return m_Loaded != 0; }
    // Asked to leave while still loading: the characters are no longer waited for.
    void OnLeaveRequested() override { m_LeaveAsked = 1; }
    int32_t GetManagerPair() const { return m_Pair; }
    int32_t GetMiniCount() const { return m_MiniCount; }
    int32_t GetFirstCount() const { return m_FirstCount; }
    int32_t GetSecondCount() const { return m_SecondCount; }
    int32_t GetTypeId(int32_t n) const { return n >= 0 && n < CharacterRequest::MAX ? m_TypeIds[n] : -1; }
    const CharacterRequest& GetRequest() const { return m_Request; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }

protected:
    // Fills m_Slots from the in-game state's manager pair.
    virtual void BindGame();

    CharacterManagerSlots m_Slots;

private:
    // The manager slot the n-th character goes to.
    MoverMgr** SlotOf(int32_t n) const;
    bool MakeOwnBanks();

    GSGameState* m_Game = nullptr;
    CharacterRequest m_Request;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    int32_t m_TypeIds[CharacterRequest::MAX] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t m_Loaded = 0;
    uint8_t m_LeaveAsked = 0;
    T_ARCBANK* m_GraphicsBank = nullptr;
    T_ARCBANK* m_AnimationBank = nullptr;
    T_ARCBANK* m_OwnGraphicsBank = nullptr;
    T_ARCBANK* m_OwnAnimationBank = nullptr;
    int32_t m_Pair = 0;
    int32_t m_MiniCount = 0;
    int32_t m_SecondCount = 0;
    int32_t m_FirstCount = 0;
    int32_t m_WaitSteps = 0;
};
