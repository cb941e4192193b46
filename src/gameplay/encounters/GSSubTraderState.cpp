// A roadside sub-trader: its character at the stand, the highlighted spot, the visit.
#include "gameplay/encounters/GSSubTraderState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSSTSpawnerState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "states/GSMessage.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <cstring>

// Runs the encounter at one sub-trader's spot. Setup requests the character and the highlight
// archive, Load polls until they can be placed, and PlayTick then decides from distance and speed
// when a visit starts and when the spot is offered again. The visit itself runs in a child state,
// and play is suspended while that child lives. m_Visiting and m_Returning link the stages: the
// first blocks a new visit until the truck has driven off, the second marks a game resumed at the
// spot. The flag below passes the starting situation into the next Setup, which clears it.
uint8_t g_StartAtSubTrader = 0;

namespace {

constexpr int32_t kStandPointId = 22;
constexpr int32_t kSpotId = 46;
constexpr int32_t kCharacterLoadingType = 13;
constexpr int32_t kCharacterLoadingMode = 17;
constexpr int32_t kSatNavType = 5;
constexpr int32_t kPoliceChaseType = 6;
constexpr int32_t kTraderPoliceKind = 11;
constexpr int32_t kTraderAnimationBudget = 1638400;
constexpr int32_t kHighlightScheme = 4;

// The police chase runs (in its chase or caught phase).
bool ChaseRunning(GSGameState* game) {
    // The staged state must also be of the trader police kind; another kind running under the same
    // local type does not hold up a visit.
    if (game == nullptr) return false;
    const GSStagedState* chase = game->GetLocalStates().GetStaged(kPoliceChaseType);
    return chase != nullptr && chase->GetKind() == kTraderPoliceKind;
}

} // namespace

int32_t GSSubTraderState::CharacterFor(int32_t subTrader) {
    static constexpr int32_t kTraderCharacters[kSubTraders] = {19, 20, 32, 31, 25};
    return subTrader >= 0 && subTrader < kSubTraders ? kTraderCharacters[subTrader] : -1;
}

States::BaseState* GSSubTraderState::Make(const GSLocalMessage& message) {
    return new GSSubTraderState(message.payload.params);
}

void GSSubTraderState::PrepareArrival() {
    g_StartAtSubTrader = 1;
    // The load screen pushed here is popped by PlayTick once the returning truck is slow enough
    // and no chase runs.
    if (g_PlayerProfile != nullptr && g_PlayerProfile->m_AtSubTrader) {
        if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(false);
    }
}

GSSubTraderState::GSSubTraderState(const LocalStateParams& params)
    : GSLocalState(params), m_CharacterNumber(params.regionId) {
    SetName(kStateName);
    SetKind(kLocalMode);
    // The region id is offset by 7 to get the town's action point, so region 2 looks up point 9.
    m_Town = g_GameWorld != nullptr ? g_GameWorld->FindLocationByActionPoint(params.regionId + 7) : nullptr;
    const Trader* first = m_Town != nullptr ? m_Town->GetTrader(0) : nullptr;
    // Only a first trader that is a locked sub-trader counts as absent. With no town, or no first
    // trader, the encounter still behaves as if the trader were there.
    m_TraderPresent = first != nullptr && first->m_IsSubTrader && !first->enabled ? 0 : 1;
}

GSSubTraderState::~GSSubTraderState() {
    if (m_HighlightArchive != nullptr) ReleaseArchive(&m_HighlightArchive);
}

void GSSubTraderState::Setup() {
    GSLocalState::Setup();
    // A scene that starts on the spot counts as already visiting, so no visit begins until the
    // truck has left and come back. A profile saved at the sub-trader overrides this below, so
    // that its visit can start at once.
    m_Visiting = g_StartAtSubTrader;
    if (g_PlayerProfile != nullptr && g_PlayerProfile->m_AtSubTrader) {
        m_Visiting = 0;
        m_Returning = 1;
    }
    g_StartAtSubTrader = 0;
    if (!m_TraderPresent) {
        DebugPrint("GSSubTraderState: the sub-trader of region %d is not unlocked; no trader here\n",
                   static_cast<int>(m_Params.regionId));
        // Step 3 lets Load skip the character and highlight steps, so the highlight never gets a
        // model.
        m_Step = 3;
    } else {
        // The region id becomes a character number here, for example region 2 gives character 32.
        // An id outside 0 to 4 gives -1 and posts no request.
        m_CharacterNumber = CharacterFor(m_Params.regionId);
        GSGameState* game = GetGame();
        if (game != nullptr && m_CharacterNumber >= 0) {
            CharacterRequest request;
            request.characters[0] = m_CharacterNumber;
            request.characterCount = 1;
            request.animationBudgets[0] = kTraderAnimationBudget;
            GSLocalMessage m;
            m.type = kCharacterLoadingType;
            m.mode = kCharacterLoadingMode;
            request.ToPayload(m.payload);
            game->PostLocalMessage(m);
        }
        m_Step = 0;
    }
    m_Highlight.Reset();
    if (GetArchiveFileSize(kHighlightArchive) < 0) {
        DebugPrint("ERROR: GSSubTraderState: %s is missing; the spot is not highlighted\n", kHighlightArchive);
    } else if (T_ARCBANK* bank = GetGraphicsBank()) {
        m_HighlightArchive = bank->StreamArchive(kHighlightArchive, -1, -1, 0);
    }
}

int32_t GSSubTraderState::Load() {
    if (GSLocalState::Load() != 0) return -1;
    GSGameState* game = GetGame();
    // The loader is looked up again on each poll, so no pointer is kept from an earlier poll to a
    // state that may have ended.
    m_Loader = game != nullptr ? dynamic_cast<GSCharacterLoadingState*>(
                                     game->GetLocalStates().GetRunning(kCharacterLoadingType))
                               : nullptr;
    switch (m_Step) {
    case 0:
        // When leaving has already been requested the wait is skipped and m_Character stays null,
        // which the later steps allow for.
        if ((startFlags & LeaveRequested) == 0) {
            if (m_Loader == nullptr || !m_Loader->IsLoaded()) return -1;
            m_Character = m_Loader->GetCharacter(0);
            if (m_Character != nullptr) {
                // Hidden until step 1 has put it at the stand, so it is not seen elsewhere while
                // it is being enabled.
                m_Character->SetVisible(false);
                m_Character->Enable();
                m_Character->Reset();
            }
        }
        m_Step = 1;
        return -1;
    case 1: {
        const int32_t id = m_Params.regionId;
        m_Stand = Land::FindFirstActionPoint(kStandPointId, id + 1, -1);
        m_Spot = Land::FindFirstActionPoint(kSpotId, id + 7, -1);
        if (m_Character != nullptr && m_Loader != nullptr) {
            if (!m_Character->IsEnabled()) return -1;
            if (m_Stand != nullptr) m_Character->SetMatrix(m_Stand->GetMatrix());
            // While the truck counts as visiting the character stays hidden; PlayTick shows it
            // once the truck has driven away.
            m_Character->SetVisible(!m_Visiting);
        }
        m_Step = 2;
        return -1;
    }
    case 2:
        if (m_HighlightArchive != nullptr) {
            if (!m_HighlightArchive->IsLoaded()) {
                // A failed archive will never become loaded, so it is released and Load goes on
                // without a highlight instead of polling for ever.
                if (m_HighlightArchive->GetState() != ARCHIVE_FAILED) return -1;
                DebugPrint("ERROR: GSSubTraderState: %s failed to load\n", kHighlightArchive);
                ReleaseArchive(&m_HighlightArchive);
            } else if (m_TraderPresent) {
                m_Highlight.SetColour(kHighlightScheme);
                m_Highlight.SetFlatLit(false);
                m_Highlight.SetOffset(Vec3{0.0f, 8.0f, 0.0f});
                m_Highlight.SetSpin(false, 0.0f, 0.0f);
                m_Highlight.SetModel(m_HighlightArchive, "ARROW", false);
                // Starts from the faded-out state, so that the FadeIn below, or the later one in
                // PlayTick, brings the arrow up.
                m_Highlight.FadeOut(true);
                m_Highlight.SetScale(10.0f);
                m_Highlight.SetVisible(false);
                if (m_Spot != nullptr) {
                    m_Highlight.SetMatrix(m_Spot->GetMatrix());
                    if (!m_Visiting) m_Highlight.FadeIn(false);
                }
            }
        }
        m_Step = 3;
        return -1;
    default: return 0;
    }
}

int32_t GSSubTraderState::Update() {
    // Updated here and not in UpdatePlay, so the fade also advances during the outro, which waits
    // for it to finish.
    if (m_Spot != nullptr) m_Highlight.Update();
    return GSStagedState::Update();
}

void GSSubTraderState::Draw() {
    if (m_Spot != nullptr && m_TraderPresent) m_Highlight.Render();
}

int32_t GSSubTraderState::UpdatePlay() {
    // While the visit child lives, neither the region test nor the distance tests run, so the
    // encounter cannot end under it.
    if (HasActiveChild()) return GOING_ON;
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    // A missing truck and a base state that no longer goes on end play in the same way.
    if (truck == nullptr || GSLocalState::UpdatePlay() != GOING_ON) return WON_RESULT;
    return PlayTick(truck->GetPosition(), truck->m_Speed, ChaseRunning(GetGame()));
}

int32_t GSSubTraderState::PlayTick(const Vec3& truck, float speed, bool chase) {
    if (m_TraderPresent) {
        if (!m_Visiting && speed <= kVisitSpeed && !chase) {
            if (m_Returning && !m_LoadScreenPopped) {
                if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
                m_LoadScreenPopped = 1;
            }
            const UserData* target = m_Spot != nullptr ? m_Spot : m_Stand;
            // Distances are compared squared: 100 is 10 m here and 625 is 25 m for leaving. A
            // truck at 15 m therefore neither starts a visit nor ends one, which keeps the state
            // from flickering at one border.
            if (target != nullptr && (truck - target->GetPosition()).LengthSquared() <= kVisitDistanceSq) {
                // Stays set after the child has ended, otherwise the truck still standing on the
                // spot would start another visit on the next tick.
                m_Visiting = 1;
                m_Highlight.FadeOut(false);
                StartVisit();
            }
        } else if (m_Visiting) {
            // With neither spot nor stand the truck is measured against itself. The distance is 0
            // and m_Visiting stays set.
            const Vec3 spot = m_Spot != nullptr ? m_Highlight.GetPosition()
                                                : (m_Stand != nullptr ? m_Stand->GetPosition() : truck);
            if ((truck - spot).LengthSquared() >= kLeaveDistanceSq) {
                m_Highlight.FadeIn(false);
                m_Visiting = 0;
                if (m_Character != nullptr) m_Character->SetVisible(true);
            }
        }
    }
    GSGameState* game = GetGame();
    // The fade set pending by OnChildEnded is held until the sat-nav is seen running, then popped
    // once.
    if (m_PopFadePending && game != nullptr && game->GetLocalStates().IsRunning(kSatNavType)) {
        if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
        m_PopFadePending = 0;
    }
    return GOING_ON;
}

void GSSubTraderState::SetPoints(UserData* stand, UserData* spot) {
    m_Stand = stand;
    m_Spot = spot;
    if (spot != nullptr) m_Highlight.SetMatrix(spot->GetMatrix());
}

void GSSubTraderState::StartVisit() {
    // The stand may be missing; the spawner then gets -1 as its index.
    const int32_t stand = m_Stand != nullptr ? m_Stand->m_Index : -1;
    auto* spawner = new GSSTSpawnerState(m_Town, stand, m_CharacterNumber, m_Returning != 0);
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    if (truck != nullptr && m_Spot != nullptr) truck->PlaceOnLand(m_Spot->GetPosition(), m_Spot->GetMatrix(), true, 0.2f, false);
    // Truck and trailer are both held for the visit; without a trailer its entry is null and is
    // skipped.
    for (VehicleMover* v : {truck, trailer}) {
        if (v == nullptr) continue;
        v->SetControlMode(3);
        v->Freeze();
    }
    SpawnState(spawner, false, false);
}

void GSSubTraderState::OnChildEnded(States::BaseState* child, bool /*isSubState*/) {
    m_PopFadePending = 1;
    // Only the first visit after a resumed game skips the summary. With the mark cleared, later
    // visits wait for it as usual.
    if (child != nullptr && std::strcmp(child->GetName(), GSSTSpawnerState::kStateName) == 0) m_Returning = 0;
}

void GSSubTraderState::OnResultDone() { m_Highlight.FadeOut(false); }

int32_t GSSubTraderState::UpdateOutro() { return m_Highlight.IsFadeDone() ? 0 : -1; }

int32_t GSSubTraderState::Unload() {
    // The first poll only lets go of the highlight and its archive; later polls wait until the
    // archive has left the list before going on.
    if (!m_UnloadReleased) {
        m_UnloadReleased = 1;
        m_Highlight.Reset();
        if (m_HighlightArchive != nullptr) ReleaseArchive(&m_HighlightArchive);
        return -1;
    }
    if (IsArchiveListed(kHighlightArchive)) return -1;
    GSGameState* game = GetGame();
    // An absent trader had no character request posted in Setup, so there is no loading state to
    // wait for.
    if (m_TraderPresent && game != nullptr && !game->WaitLocalState(kCharacterLoadingType)) return -1;
    if (VehicleMover* truck = GSGameState::GetPlayerTruck()) truck->SetVisible(true);
    if (VehicleMover* trailer = GSGameState::GetPlayerTrailer()) trailer->SetVisible(true);
    return GSLocalState::Unload();
}

void GSSubTraderState::Cleanup() { GSLocalState::Cleanup(); }
