/*
 * Runs the encounter in which a hobo rides on the player's truck and pays a bonus on delivery.
 * Load works through numbered steps that bring in the widget, the character and the arrow, and
 * place him at his region's action point. StartEncounter marks him as aboard and switches the
 * camera, UpdatePlay feeds his balance to the widget, and EndEncounter or CanLeave records the
 * delivery. The bonus itself is paid only in Unload, after Stop has removed the map icon and the
 * arrow. Load and Unload return -1 while they have work left.
 */
#include "gameplay/encounters/GSHoboState.h"

#include "actors/characters/GSHoboCharacter.h"
#include "core/Archive.h"
#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/EncounterSupport.h"
#include "gameplay/hud/GSCashDisplay.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/GameClock.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"
#include "world/movers/UserData.h"

#include <cstdio>

GSHoboState* g_CurrentHoboState = nullptr;

namespace {

constexpr const char* kHoboIconArchive = "HoboArc.arc";
constexpr const char* kHighlightArchive = "HighlightArc.arc";
// How many calls a single wait may hold up loading or unloading before it goes on without the
// thing it waits for.
constexpr int32_t kHoboWaitSteps = 1800;
constexpr float kArrowHeight = 7.0f;
constexpr float kHoboTwoPi = 6.2831853f;

// Whether an archive has settled: loaded, failed, or never asked for.
bool HoboSettled(const Archive* archive) {
    return archive == nullptr || archive->IsLoaded() || archive->GetState() == ARCHIVE_FAILED;
}

} // namespace

GSHoboState::GSHoboState(const LocalStateParams& params) : GSLocalState(params) {
    SetName(kStateName);
    SetKind(kKind);
    g_CurrentHoboState = this;
}

GSHoboState::~GSHoboState() {
    // Only an owner link that still points here is cut, so the hobo isn't left with a pointer to a
    // deleted state.
    if (Hobo() != nullptr && Hobo()->GetOwner() == this) Hobo()->SetOwner(nullptr);
    if (m_IconArchive != nullptr) ReleaseArchive(&m_IconArchive);
    if (m_HighlightArchive != nullptr) ReleaseArchive(&m_HighlightArchive);
    if (g_CurrentHoboState == this) g_CurrentHoboState = nullptr;
}

GSHoboCharacter* GSHoboState::Hobo() const { return static_cast<GSHoboCharacter*>(m_HoboRef.Get()); }

bool GSHoboState::IsWidgetActive() { return g_CurrentHoboState != nullptr && g_CurrentHoboState->IsChaseShowing(); }

// Trailer type 2 gives set 1, type 3 gives set 2, and every other type falls back to set 0. The
// set indexes both name tables below, so their entries must stay in the same order.
int32_t GSHoboState::AnimationSet(int32_t trailerType) { return trailerType == 2 ? 1 : (trailerType == 3 ? 2 : 0); }

const char* GSHoboState::AnimationFile(int32_t set) {
    static const char* const kFiles[3] = {"hobo_tan.csa", "hobo_fri.csa", "hobo_flb.csa"};
    return kFiles[set >= 0 && set < 3 ? set : 0];
}

const char* GSHoboState::AnimationArchive(int32_t set) {
    static const char* const kArchives[3] = {"Hobo_Anim_Tan_Arc", "Hobo_Anim_Fri_Arc", "Hobo_Anim_Flb_Arc"};
    return kArchives[set >= 0 && set < 3 ? set : 0];
}

void GSHoboState::Setup() {
    GSLocalState::Setup();
    CareerState* career = encounter::Career();
    // Without a career the trailer type is taken as 1, which leads to set 0.
    m_AnimationSet = AnimationSet(career != nullptr ? career->GetTrailerType() : 1);
    m_HoboLoadStep = m_HoboUnloadStep = 0;
    m_HoboType = -1;
    std::snprintf(m_CharacterFile, sizeof m_CharacterFile, "Hobo_c.chr");
    std::snprintf(m_GraphicsName, sizeof m_GraphicsName, "Hobo_c_gra");
    m_Widget.Load("hobometer", "hobogauge", GetGraphicsBank());
    m_LeftOnBoard = m_Aboard = 0;
    m_IconArchive = encounter::StreamInto(GetGraphicsBank(), kHoboIconArchive);
    m_HighlightArchive = encounter::StreamInto(GetGraphicsBank(), kHighlightArchive);
    m_Waited = 0;
}

// Each call does one step at most. When the character's type can't be added or he isn't found, the
// steps that need him are skipped by jumping to 7, and the encounter loads without him.
int32_t GSHoboState::Load() {
    if (GSLocalState::Load() == -1) return -1;
    MoverMgr** slot = HoboManagerSlot();
    // Gives true once the thing is there or after 1800 failed calls. Both ways reset m_Waited, so
    // the next step that waits starts from 0 with the same counter.
    auto waitOr = [&](bool done, const char* what) {
        if (done) {
            m_Waited = 0;
            return true;
        }
        if (++m_Waited <= kHoboWaitSteps) return false;
        DebugPrint("ERROR: GSHoboState: %s did not come; the encounter goes on without it\n", what);
        m_Waited = 0;
        return true;
    };
    // The HUD only draws its dialogs: while loading, the widget runs its clips here with
    // its value held at 0, so that its intro plays to its end.
    if (m_WidgetShown) m_Widget.Update(0.0f);
    switch (m_HoboLoadStep) {
    case 0:
        if (!waitOr(m_Widget.IsReady(), "the hobo widget")) return -1;
        // Asked again because the wait may have ended by running out; the widget is then never
        // shown, and later steps test m_WidgetShown for that.
        if (m_Widget.IsReady()) {
            if (GSHud::IsBuilt()) g_Hud.SetHudDialog(&m_Widget);
            m_WidgetShown = 1;
            m_Widget.Start();
        }
        m_HoboLoadStep = 1;
        return -1;
    case 1:
        // A manager already in the slot is used as it is.
        if (*slot == nullptr) {
            *slot = CreateEncounterManager(
                encounter::CharacterManagerDesc(kManagerName, GetGraphicsBank(), 327680, 2048, 819200));
        }
        m_HoboLoadStep = 2;
        return -1;
    case 2: {
        m_HoboType = encounter::AddCharacterType(*slot, m_CharacterFile, m_GraphicsName, kStateName);
        m_HoboLoadStep = m_HoboType < 0 ? 7 : 3;
        return -1;
    }
    case 3:
        // Adding a type only starts its loading; the mover exists once the count reaches 1.
        if (!waitOr(CountMoversOfType(m_HoboType) == 1, m_CharacterFile)) return -1;
        m_HoboLoadStep = 4;
        return -1;
    case 4:
        m_HoboRef.Set(dynamic_cast<GSHoboCharacter*>(g_World.FindMoverById(kHoboId)));
        if (Hobo() != nullptr) {
            Hobo()->SetOwner(this);
            // The manager adds its movers disabled, to wait for gameplay to take them: taking
            // him resets him for his ride, which enables him (his script does not start him
            // disabled), so the next step's wait is met rather than running out.
            Hobo()->Reset();
        }
        m_HoboLoadStep = Hobo() != nullptr ? 5 : 7;
        return -1;
    case 5:
        if (!waitOr(Hobo()->IsEnabled(), "the hobo's enabling")) return -1;
        m_HoboLoadStep = 6;
        return -1;
    case 6:
        m_Point = Land::FindFirstActionPoint(kActionPoint, m_Params.regionId + 1, -1);
        // Makes sure that he is enabled even if the wait in step 5 ran out.
        Hobo()->Enable();
        if (m_Point != nullptr) {
            Hobo()->SetMatrix(m_Point->GetMatrix());
        } else {
            DebugPrint("ERROR: GSHoboState: no action point %d for region %d; the hobo stays where he is\n",
                       kActionPoint, m_Params.regionId);
        }
        m_HoboLoadStep = 7;
        return -1;
    case 7:
        if (!waitOr(HoboSettled(m_IconArchive), kHoboIconArchive)) return -1;
        if (Hobo() != nullptr && GSHud::IsBuilt()) m_IconAdded = g_Hud.AddMapIcon(Hobo(), kMapIconKind, false) != nullptr;
        m_HoboLoadStep = 8;
        return -1;
    case 8:
        // The intro's clip state moves on to the ambient clip once it has played.
        if (m_WidgetShown && !waitOr(m_Widget.GetClipState() != GSHoboHud::INTRO, "the hobo widget's intro")) return -1;
        m_HoboLoadStep = 11;
        return -1;
    case 11:
        if (!waitOr(HoboSettled(m_HighlightArchive), kHighlightArchive)) return -1;
        // If the archive failed, the arrow gets no model, but its other settings are still made.
        if (m_HighlightArchive != nullptr && m_HighlightArchive->IsLoaded()) m_Arrow.SetModel(m_HighlightArchive, "ARROW", true);
        m_Arrow.SetColour(0);
        m_Arrow.SetOffset(Vec3{0.0f, kArrowHeight, 0.0f});
        m_Arrow.SetSpin(true, 0.0f, kHoboTwoPi);
        m_Arrow.FadeOut(true);
        m_Arrow.FadeIn(false);
        m_HoboLoadStep = 12;
        return -1;
    default: return 0;
    }
}

void GSHoboState::StartEncounter() {
    // A hobo already delivered can't be picked up again.
    if (m_Delivered) return;
    m_Started = 1;
    encounter::PlayAudioTip("HoboOn");
    m_Aboard = 1;
    if (GSCamera* camera = GSCamera::s_Instance) {
        // Kept so that EndEncounter can give the player the former camera mode back.
        m_SavedCameraMode = camera->GetGSMode();
        camera->ChangeMode(kCameraMode);
        m_CameraSaved = 1;
    }
}

// Only a completed ride sets m_Delivered, without which Unload pays nothing.
void GSHoboState::EndEncounter(bool rideCompleted) {
    if (m_WidgetShown) m_Widget.End(rideCompleted);
    if (rideCompleted) m_Delivered = 1;
    LeaveState();
    if (m_CameraSaved) {
        if (GSCamera* camera = GSCamera::s_Instance) camera->ChangeMode(m_SavedCameraMode);
        m_CameraSaved = 0;
    }
}

int32_t GSHoboState::UpdatePlay() {
    if (Hobo() != nullptr) {
        m_Arrow.SetPosition(Hobo()->GetPosition());
        m_Widget.Update(Hobo()->GetBalance());
    } else {
        m_Widget.Update();
    }
    // A player who presses the camera button has chosen a mode himself, so EndEncounter must not
    // put the old one back.
    if (MenuInput::ButtonPressed(GSCamera::CAMERA_BUTTON, false)) m_CameraSaved = 0;
    m_Arrow.Update();
    // Once the ride has begun the base class no longer decides the outcome: the state keeps going
    // until EndEncounter or the owner ends it.
    if (!m_Started) return GSLocalState::UpdatePlay();
    m_Arrow.FadeOut(false);
    return GOING_ON;
}

void GSHoboState::Draw() {
    GSGameState* game = GetGame();
    // The arrow gives way while the game has a sub-state 6; the widget is not affected by that.
    if (game == nullptr || game->GetSubState(6) == nullptr) m_Arrow.Render();
    if (m_WidgetShown && GSHud::IsShowing()) m_Widget.Draw();
}

// More than a query: asked while the hobo rides, it closes the widget, changes his behaviour,
// counts the ride as delivered and answers false. The caller has to ask again until his pose is
// idle. Without an enabled hobo nothing holds the state back.
bool GSHoboState::CanLeave() {
    if (m_LeftOnBoard || Hobo() == nullptr || !Hobo()->IsEnabled()) return true;
    switch (Hobo()->GetPose()) {
    case GSHijacker::POSE_RIDE:
        if (m_WidgetShown) m_Widget.End(true);
        Hobo()->SetBehaviour(0);
        Hobo()->SetRideOutcome(true);
        m_Delivered = 1;
        return false;
    case GSHijacker::POSE_IDLE: return true;
    default: return false;
    }
}

void GSHoboState::Stop() {
    m_Arrow.SetVisible(false);
    m_WidgetTimer = 0.0f;
    // The icon goes from the map before the archive it was loaded with is released.
    if (Hobo() != nullptr && GSHud::IsBuilt()) g_Hud.RemoveMapIcons(Hobo());
    if (m_IconArchive != nullptr) ReleaseArchive(&m_IconArchive);
    if (m_HighlightArchive != nullptr) {
        // The arrow's model lives in the highlight archive, so it is detached before the release.
        m_Arrow.SetModel(nullptr, false);
        ReleaseArchive(&m_HighlightArchive);
    }
    m_HoboUnloadStep = 0;
    GSLocalState::Stop();
}

// The steps go from what the player still sees to what lies beneath: closing clip, bonus, hobo,
// manager, archives, widget and last the base class.
int32_t GSHoboState::Unload() {
    switch (m_HoboUnloadStep) {
    case 0: {
        // The widget's closing clip, for at most 10 s.
        m_WidgetTimer += g_StepTime;
        const bool closing = m_WidgetShown && m_Widget.GetClipState() == GSHoboHud::OUTRO;
        if (closing && m_WidgetTimer < kWidgetCloseSeconds) {
            m_Widget.Update();
            return -1;
        }
        if (m_WidgetShown && GSHud::IsBuilt()) g_Hud.RemoveHudDialog(&m_Widget);
        m_WidgetShown = 0;
        m_HoboUnloadStep = 1;
        return -1;
    }
    case 1:
        // All three flags matter: he was aboard, the ride was completed, and m_Paid keeps the
        // bonus to a single payment.
        if (m_Aboard && m_Delivered && !m_Paid) {
            encounter::PlayAudioTip("HoboDest");
            if (g_PlayerProfile != nullptr) {
                ++g_PlayerProfile->m_HobosDelivered;
                g_PlayerProfile->SetChanged();
            }
            encounter::PayBonus(encounter::JurorValue(&Juror::m_hobo_Bonus), kTallyLine);
            m_Paid = 1;
        }
        m_HoboUnloadStep = 2;
        return -1;
    case 2:
        // Holds the unloading while the cash display is still busy after the bonus, for at most
        // 1800 calls. An unpaid encounter doesn't wait.
        if (m_Paid && GSHud::IsBuilt() && g_Hud.GetCashDisplay().IsBusy() && ++m_Waited <= kHoboWaitSteps) return -1;
        if (Hobo() != nullptr) {
            // He is detached and disabled, and the reference dropped, before step 3 releases the
            // manager he belongs to.
            Hobo()->SetOwner(nullptr);
            Hobo()->Disable();
        }
        m_HoboRef.Set(nullptr);
        m_HoboUnloadStep = 3;
        return -1;
    case 3:
        if (ReleaseEncounterManager(*HoboManagerSlot())) m_HoboUnloadStep = 5;
        return -1;
    case 5:
        // Stop has released both archives, but they may stay listed for a while.
        if (IsArchiveListed(kHoboIconArchive) || IsArchiveListed(kHighlightArchive)) return -1;
        m_HoboUnloadStep = 6;
        return -1;
    case 6:
        // The widget was loaded into this state's graphics bank, so it has to be gone before the
        // base class unloads.
        if (!m_Widget.Unload()) return -1;
        if (GSLocalState::Unload() == -1) return -1;
        m_HoboUnloadStep = 7;
        return 0;
    default: return 0;
    }
}
