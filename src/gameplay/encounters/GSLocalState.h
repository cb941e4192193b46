#pragma once
// The staged base of the encounters tied to one place (hobo, UFO, parking, rock fall, police
// helicopter, power-up truck, sub-trader). It loads one kind of mover through the in-game
// state's local mover manager "LOCAL_MANAGER", plays while the player stays in a land
// region of its kind, and releases the manager when it ends.
//
// It finds the in-game state and its banks in Setup (BindGame; tests give their own).
// The manager belongs to the in-game state: the state makes one only when there is none,
// and deletes it when it unloads.

#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSStagedState.h"
#include "world/managers/MoverTypeDesc.h"

#include <cstdint>

class GSGameState;
class MoverMgr;
class T_ARCBANK;

// Where an encounter's managers and banks live: the in-game state's, or a test's.
struct EncounterSlots {
    GSGameState* game = nullptr;
    MoverMgr** manager = nullptr; // the shared manager's slot (local or roaming)
    T_ARCBANK* graphicsBank = nullptr;
    T_ARCBANK* soundBank = nullptr;
};

class GSLocalState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSLocalState";
    static constexpr const char* kManagerName = "LOCAL_MANAGER";
    static constexpr int32_t kDefaultGraphicsBudget = 3276800;
    static constexpr int32_t kSoundBudget = 819200;
    static constexpr int32_t kPhysicsBudget = 3000;
    static constexpr int32_t kScriptBudget = 6200;
    static constexpr int32_t kAnimationBudget = 12288;
    // Load and unload steps that mean "nothing to do".
    static constexpr int32_t kLoadDone = 4;
    static constexpr int32_t kUnloadDone = 2;

    explicit GSLocalState(const LocalStateParams& params);
    ~GSLocalState() override = default;

    void Draw() override {}
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    int32_t UpdatePlay() override;

    // The local manager's description for the params, type count and animation flag.
    static MoverMgrDesc MakeManagerDesc(const LocalStateParams& params, int32_t typeCount, bool animation,
                                        T_ARCBANK* graphicsBank, T_ARCBANK* soundBank);

    const LocalStateParams& GetParams() const { return m_Params; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }
    int32_t GetMoverTypeId() const { return m_MoverTypeId; }
    bool UsesManager() const { return m_Params.usesManager != 0; }
    GSGameState* GetGame() const { return m_Slots.game; }
    T_ARCBANK* GetGraphicsBank() const { return m_Slots.graphicsBank; }
    T_ARCBANK* GetSoundBank() const { return m_Slots.soundBank; }
    // The manager the state loads through (null before it is made or found).
    MoverMgr* GetManager() const { return m_Slots.manager ? *m_Slots.manager : nullptr; }

protected:
    // Fills m_Slots: the parent as the in-game state (else the running one), its
    // local manager slot and its LOCAL and LOCAL SOUND banks.
    virtual void BindGame();
    // Whether a land region of the state's kind is active (tests give their own).
    virtual bool InRegion() const;
    // The state loads one mover of its own through the local manager, with the type
    // flags (physics, sound, animation); a request that names no region kind gets
    // `regionKind`.
    void UseOneLocalMover(int32_t regionKind, uint8_t physics, uint8_t sound, uint8_t animation);

    EncounterSlots m_Slots;
    LocalStateParams m_Params;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    int32_t m_MoverTypeId = -1;
    // Set by the derived class: the mover type's script and archive, and the fifth name
    // (the animation), passed through to the manager.
    const char* m_TypeScriptName = nullptr;
    const char* m_TypeArchiveName = nullptr;
    const char* m_FifthTypeName = nullptr;
    // Physics, sound and animation flags of the mover type (the third also asks for an
    // animation budget in the manager).
    uint8_t m_TypeFlag1 = 1;
    uint8_t m_TypeFlag2 = 0;
    uint8_t m_TypeFlag3 = 0;
    int32_t m_ManagerTypeCount = 1;

private:
    int32_t m_WaitSteps = 0;
};

// The number of movers of a type in the game's world.
int32_t CountMoversOfType(int32_t type);
// A manager made by the encounters: deleted by its owner once released (not by the
// manager bank's upkeep), so the owner's pointer stays good while it waits.
MoverMgr* CreateEncounterManager(MoverMgrDesc desc);
// Polled release of the manager in a slot: asks it to release on the first call; true
// (and the slot cleared) once it has settled and is deleted, or when there is none.
bool ReleaseEncounterManager(MoverMgr*& slot);
// The in-game state a gameplay state runs under: its parent when that is the in-game
// state, else the running one (null outside a game).
GSGameState* FindGameState(States::BaseState* state);
