/*
 * Drives a chase through numbered steps, one counter each for loading, playing and unloading.
 * Setup leaves at once if no vehicle type is filled in; otherwise BindGame points m_Slots at the
 * in-game state's manager and banks, which the later steps reach through it. Load makes the
 * managers, adds the vehicle types, waits for the vehicles and starts the warning movie.
 * UpdatePlay shows that movie and then waits for IsChaseReady, which a derived class overrides.
 * Stop arms Unload, which takes things down in stages: movie, roaming manager, small manager.
 */
#include "gameplay/encounters/GSRoamingState.h"

#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSGameState.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

namespace {

// MakeSmallManagerDesc is also used by GSPowerupTruckState and GSRockFallState, so a change to
// these sizes reaches their managers too.
constexpr int32_t kSmallGraphicsBudget = 32768;
constexpr int32_t kSmallSoundBudget = 8192;
constexpr int32_t kSmallPhysicsBudget = 4096;
constexpr int32_t kSmallScriptBudget = 4096;
// The longest the state waits for its vehicles: 30 s of steps; then it goes on.
constexpr int32_t kVehicleWaitSteps = 1800;

} // namespace

GSRoamingState::GSRoamingState(int32_t createManager, int32_t graphicsBudget)
    : GSStagedState(0), m_CreateManager(createManager), m_GraphicsBudget(graphicsBudget) {
    SetName(kStateName);
    m_WarningDialog.SetMovie(&m_WarningMovie);
}

GSRoamingState::~GSRoamingState() {
    // The dialog was given the address of m_WarningMovie, so it is stopped and detached before
    // either member is destroyed.
    m_WarningDialog.Stop();
    m_WarningDialog.Detach();
}

// m_Slots.manager is the address of the game state's own pointer, not a copy of it: a manager
// stored through it in Load is seen by any other state bound to the same slot. Without a game
// state all four slots are null, which the later steps test for.
void GSRoamingState::BindGame() {
    GSGameState* game = FindGameState(this);
    m_Slots.game = game;
    m_Slots.manager = game ? &game->m_RoamingManager : nullptr;
    m_Slots.graphicsBank = game ? game->GetBank(GSGameState::ROAMING) : nullptr;
    m_Slots.soundBank = game ? game->GetBank(GSGameState::ROAMING_SOUND) : nullptr;
}

int32_t GSRoamingState::CountUsedTypes() const {
    int32_t used = 0;
    for (const RoamingVehicleType& t : m_Types) {
        if (t.IsUsed()) ++used;
    }
    return used;
}

void GSRoamingState::Setup() {
    // m_Types has to be filled before this call. With nothing to load, the unload step is set to
    // its end value, so that Stop leaves it alone and Unload returns 0 on its first call.
    if (CountUsedTypes() == 0) {
        DebugPrint("%s: no vehicle type to load; the state leaves\n", GetName());
        m_UnloadStep = kUnloadDone;
        LeaveState();
        return;
    }
    GSStagedState::Setup();
    BindGame();
    m_LoadStep = 0;
    m_PlayStep = 0;
    m_WaitSteps = 0;
}

MoverMgrDesc GSRoamingState::MakeManagerDesc(int32_t typeCount, int32_t graphicsBudget, T_ARCBANK* graphicsBank,
                                             T_ARCBANK* soundBank) {
    MoverMgrDesc desc;
    desc.SetName(kManagerName);
    // Clamped before the cast because the slot count is one byte: 256 would wrap to 0 and -1 would
    // become 255, where the clamp gives 255 and 0.
    desc.typeSlotCount = static_cast<uint8_t>(typeCount < 0 ? 0 : (typeCount > 255 ? 255 : typeCount));
    desc.graphicsParent = graphicsBank;
    // Zero is kept as a real size; just a negative budget selects the default.
    desc.graphicsSlotSize = graphicsBudget < 0 ? kDefaultGraphicsBudget : graphicsBudget;
    desc.soundParent = soundBank;
    desc.soundSlotSize = kSoundBudget;
    desc.physicsParent = g_DataBank;
    desc.physicsSlotSize = kPhysicsBudget;
    desc.scriptParent = g_DataBank;
    desc.scriptSlotSize = kScriptBudget;
    return desc;
}

MoverMgrDesc GSRoamingState::MakeSmallManagerDesc(T_ARCBANK* graphicsBank) {
    MoverMgrDesc desc;
    desc.SetName(kSmallManagerName);
    desc.typeSlotCount = 2;
    desc.graphicsParent = graphicsBank;
    desc.graphicsSlotSize = kSmallGraphicsBudget;
    desc.soundParent = g_SoundBank;
    desc.soundSlotSize = kSmallSoundBudget;
    desc.physicsParent = g_DataBank;
    desc.physicsSlotSize = kSmallPhysicsBudget;
    desc.scriptParent = g_DataBank;
    desc.scriptSlotSize = kSmallScriptBudget;
    return desc;
}

// Each step ends its call with -1, so even with nothing to wait for, 0 comes on the sixth call at
// the earliest. With m_CreateManager zero, steps 0 to 3 pass without making or awaiting anything.
int32_t GSRoamingState::Load() {
    const bool create = m_CreateManager != 0;
    switch (m_LoadStep) {
    case 0:
        // A manager that another state has already put in the slot is kept. A new one gets as many
        // type slots as this state has used types.
        if (m_Slots.manager != nullptr && *m_Slots.manager == nullptr && create) {
            *m_Slots.manager = CreateEncounterManager(
                MakeManagerDesc(CountUsedTypes(), m_GraphicsBudget, m_Slots.graphicsBank, m_Slots.soundBank));
        }
        m_LoadStep = 1;
        return -1;
    case 1:
        if (create) {
            MoverMgr* manager = GetManager();
            for (int n = 0; n < 2; ++n) {
                if (!m_Types[n].IsUsed()) continue;
                MoverTypeDesc desc(m_Types[n].script, m_SecondTypeName, nullptr, nullptr, 0, 1, 1, 0, nullptr, 0, 0,
                                   m_Types[n].count);
                // A null manager is treated like a refused type: the id becomes -1, the error is
                // printed, and step 3 does not wait for that type.
                m_TypeIds[n] = manager != nullptr ? ManagerBanks::AddMoverType(manager, desc, false) : -1;
                if (m_TypeIds[n] < 0) {
                    DebugPrint("ERROR: %s: the vehicle type %s could not be added; the chase goes on without it\n",
                               GetName(), m_Types[n].script);
                }
            }
        }
        m_LoadStep = 2;
        return -1;
    case 2:
        if (m_SmallManager == nullptr && create) m_SmallManager = CreateEncounterManager(MakeSmallManagerDesc(m_Slots.graphicsBank));
        m_LoadStep = 3;
        return -1;
    case 3: {
        bool all = true;
        if (create) {
            for (int n = 0; n < 2; ++n) {
                // A type that could not be added makes no vehicle: it is not waited for.
                if (m_Types[n].IsUsed() && m_TypeIds[n] >= 0 && CountMoversOfType(m_TypeIds[n]) < m_Types[n].count) {
                    all = false;
                }
            }
        }
        // The counter advances just on calls where vehicles are missing. With 3 wanted and 2
        // present, 1800 calls wait and the 1801st gives up.
        if (!all && ++m_WaitSteps > kVehicleWaitSteps) {
            DebugPrint("ERROR: %s: the chase's vehicles did not come within 30 s; it goes on without them\n",
                       GetName());
            all = true;
        }
        if (all) m_LoadStep = 4;
        return -1;
    }
    case 4:
        // Without a name the movie is never asked to load; UpdatePlay then finds it idle and skips
        // the warning.
        if (const char* movie = GetWarningMovieName(); movie != nullptr && movie[0] != '\0') {
            m_WarningMovie.Load(movie, m_Slots.graphicsBank, m_Slots.soundBank, nullptr, 0);
        }
        m_LoadStep = 5;
        return -1;
    default: return 0;
    }
}

void GSRoamingState::ShowWarning() {
    m_WarningDialog.SetMovie(&m_WarningMovie);
    m_WarningDialog.SetAlignment(1, 1);
    m_WarningDialog.SetPosition(320, 121, true);
    m_WarningDialog.SetDepth(kWarningDepth);
    m_WarningDialog.PlayAll();
    m_WarningDialog.SetMode(FlashDialog::MODE_PLAYING);
}

// Every path returns GOING_ON, so this base never ends the chase by itself. Steps: 0 awaits the
// movie, 1 shows it, 2 unloads it, 3 awaits IsChaseReady, and 4 means the chase is on.
// IsChaseReady is false here, so without an override step 4 is not reached.
int32_t GSRoamingState::UpdatePlay() {
    switch (m_PlayStep) {
    case 0:
        // A state without a warning movie (or whose movie failed) goes straight on.
        if (m_WarningMovie.IsIdle()) {
            m_PlayStep = 3;
        } else if (m_WarningMovie.IsReady()) {
            ShowWarning();
            m_PlayStep = 1;
        }
        break;
    case 1:
        if (!m_WarningDialog.IsFinished()) {
            // The priority is renewed on each step that the dialog is showing, and needs a built
            // HUD.
            if (GSHud::IsBuilt()) g_Hud.GetFlashPriority().UpdatePriority(kWarningPriority, &m_WarningDialog);
            m_WarningDialog.Update();
        } else {
            m_WarningMovie.Unload();
            m_PlayStep = 2;
        }
        break;
    case 2:
        // The unload begun in step 1 may take several calls, and the dialog keeps its movie until
        // it reports completion.
        if (m_WarningMovie.Unload()) {
            m_WarningDialog.Detach();
            m_PlayStep = 3;
        }
        break;
    case 3:
        if (IsChaseReady()) m_PlayStep = 4;
        break;
    default: break;
    }
    return GOING_ON;
}

void GSRoamingState::Draw() {
    if (m_PlayStep == 1 && GSHud::IsShowing()) m_WarningDialog.Draw();
}

void GSRoamingState::Stop() {
    // A state that left in its Setup made nothing to unload.
    if (m_UnloadStep != kUnloadDone) m_UnloadStep = 1;
}

// Takes one stage per call from the 1 that Stop sets up to kUnloadDone. Steps 2 and 4 ask for a
// release once; steps 3 and 5 then repeat until ReleaseEncounterManager reports success. A change
// to the number of steps must keep kUnloadDone equal to the last one.
int32_t GSRoamingState::Unload() {
    switch (m_UnloadStep) {
    case 1:
        if (m_WarningMovie.Unload()) {
            m_WarningDialog.Detach();
            m_UnloadStep = 2;
        }
        return -1;
    case 2:
        if (MoverMgr* manager = GetManager(); manager != nullptr) manager->Release();
        m_UnloadStep = 3;
        return -1;
    case 3:
        // With no roaming manager (never made, or made by nobody) the step goes on.
        if (m_Slots.manager == nullptr || ReleaseEncounterManager(*m_Slots.manager)) m_UnloadStep = 4;
        return -1;
    case 4:
        if (m_SmallManager != nullptr) m_SmallManager->Release();
        m_UnloadStep = 5;
        return -1;
    case 5:
        if (ReleaseEncounterManager(m_SmallManager)) m_UnloadStep = 6;
        return -1;
    default: return 0;
    }
}
