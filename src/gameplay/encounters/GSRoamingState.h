#pragma once
// The staged base of the chases that follow the player (police, bikers). It loads up to
// two kinds of vehicle through the in-game state's roaming manager "ROAMING_MANAGER",
// keeps a small manager "SMALL_MOVER_MANAGER" of its own for props, plays a warning
// movie and then hands over to the derived chase. Two roaming states that overlap share
// the one roaming manager: a state makes it only when the in-game state has none.

#include "gameplay/encounters/GSLocalState.h"
#include "states/flash/FlashData.h"
#include "states/flash/FlashDialog.h"

#include <cstdint>

class GSRoamingState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSRoamingState";
    static constexpr const char* kManagerName = "ROAMING_MANAGER";
    static constexpr const char* kSmallManagerName = "SMALL_MOVER_MANAGER";
    static constexpr int32_t kDefaultGraphicsBudget = 524288;
    static constexpr int32_t kSoundBudget = 409600;
    static constexpr int32_t kPhysicsBudget = 3000;
    static constexpr int32_t kScriptBudget = 12288;
    static constexpr int32_t kWarningDepth = 65275;
    static constexpr int32_t kWarningPriority = 5;
    // The unload step of a state that made nothing.
    static constexpr int32_t kUnloadDone = 6;

    struct RoamingVehicleType {
        const char* script = nullptr;
        int32_t count = 0;
        bool IsUsed() const { return script != nullptr && script[0] != '\0' && count > 0; }
    };

    // createManager: make the roaming manager when the in-game state has none (and the
    // types and the small manager); graphicsBudget: negative means the default.
    GSRoamingState(int32_t createManager, int32_t graphicsBudget);
    ~GSRoamingState() override;

    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    int32_t UpdatePlay() override;

    // The warning movie's name (none in the base) and whether the chase may begin.
    virtual const char* GetWarningMovieName() { return nullptr; }
    virtual bool IsChaseReady() { return false; }

    static MoverMgrDesc MakeManagerDesc(int32_t typeCount, int32_t graphicsBudget, T_ARCBANK* graphicsBank,
                                        T_ARCBANK* soundBank);
    static MoverMgrDesc MakeSmallManagerDesc(T_ARCBANK* graphicsBank);

    int32_t CountUsedTypes() const;
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetPlayStep() const { return m_PlayStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }
    int32_t GetVehicleTypeId(int n) const { return n >= 0 && n < 2 ? m_TypeIds[n] : -1; }
    int32_t GetGraphicsBudget() const { return m_GraphicsBudget; }
    GSGameState* GetGame() const { return m_Slots.game; }
    MoverMgr* GetManager() const { return m_Slots.manager ? *m_Slots.manager : nullptr; }
    MoverMgr* GetSmallManager() const { return m_SmallManager; }
    FlashDialog& WarningDialog() { return m_WarningDialog; }
    FlashArcData& WarningMovie() { return m_WarningMovie; }

protected:
    // Fills m_Slots: the in-game state, its roaming manager slot and its ROAMING and
    // ROAMING SOUND banks.
    virtual void BindGame();
    // Shows the loaded warning movie in the centre of the HUD.
    void ShowWarning();

    RoamingVehicleType m_Types[2];
    int32_t m_TypeIds[2] = {-1, -1};
    EncounterSlots m_Slots;
    int32_t m_CreateManager = 0;
    int32_t m_GraphicsBudget = 0;
    int32_t m_LoadStep = 0;
    int32_t m_PlayStep = 0;
    int32_t m_UnloadStep = 0;
    const char* m_SecondTypeName = "";
    FlashArcData m_WarningMovie;
    FlashDialog m_WarningDialog;
    MoverMgr* m_SmallManager = nullptr;

private:
    int32_t m_WaitSteps = 0;
};

