/*
 * Runs a mission won by smashing a set of numbered objects before the time is up. Load streams
 * their archive and registers its bodies as smashables, and UpdateSetup makes a beacon for each
 * target found. StepHook then turns the truck's smash events into beacon marks, which CountHits
 * later tallies into m_TargetsHit. Beacon state is thus the link between strike and score, and
 * IsMissionComplete compares the tally with m_TargetCount. Play ticks also share a few arrows
 * among the nearer targets, and Stop must undo all this before the archives go.
 */
#include "gameplay/missions/GSNumberedTargetMission.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/map/MapBeacon.h"
#include "scene/T_INSTANCE.h"
#include "trading/world/GameLaunchInfo.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/movers/SmashableUserData.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

namespace {

// Whether `instance` is `target` or lies under it.
bool InstanceHolds(T_INSTANCE* target, T_INSTANCE* instance) {
    // A smash may name a child part of a target, so the search climbs the parents. It gives up
    // after 64 links, so a chain that loops back on itself cannot hang the game.
    int guard = 0;
    for (T_INSTANCE* i = instance; i != nullptr && guard < 64; i = i->GetParent(), ++guard) {
        if (i == target) return true;
    }
    return false;
}

} // namespace

GSNumberedTargetMission::GSNumberedTargetMission() = default;

GSNumberedTargetMission::~GSNumberedTargetMission() {
    // A mission ended without its Stop (the program quitting during play) lets go here.
    DestroyTargets();
    // Stop leaves this pointer null, so after a normal end nothing is released twice. The bodies
    // are detached before the archive that holds them goes.
    if (m_TargetArchive != nullptr) {
        if (m_TargetsRegistered) SmashableUserData::DetachFromObject(m_TargetArchive);
        ReleaseArchive(&m_TargetArchive);
    }
}

void GSNumberedTargetMission::SetHitClip(const char* name) {
    std::snprintf(m_HitClipName, sizeof m_HitClipName, "%s", name ? name : "");
}

void GSNumberedTargetMission::SetTargetArchive(const char* name) {
    std::snprintf(m_TargetArchiveName, sizeof m_TargetArchiveName, "%s", name ? name : "");
}

void GSNumberedTargetMission::SetTargetPrefix(const char* prefix) {
    std::snprintf(m_Prefix, sizeof m_Prefix, "%s", prefix ? prefix : "");
}

// The prefix is matched without regard to case. With "phone" as prefix, "PHONE01" passes, while
// "phonebox" and a bare "phone" fail, the latter because the character tested is then the
// terminating zero.
bool GSNumberedTargetMission::IsTargetName(const char* name) const {
    if (name == nullptr) return false;
    const size_t length = std::strlen(m_Prefix);
    if (strncasecmp(name, m_Prefix, length) != 0) return false;
    return std::isdigit(static_cast<unsigned char>(name[length])) != 0;
}

int32_t GSNumberedTargetMission::CountTargets() {
    if (m_TargetArchive == nullptr) return 0;
    int32_t count = 0;
    // The loop has no upper bound of its own: the first null name marks the end of the archive's
    // instances.
    for (int32_t n = 0;; ++n) {
        const char* name = m_TargetArchive->GetInstanceName(n);
        if (name == nullptr) break;
        if (IsTargetName(name)) ++count;
    }
    return count;
}

MapBeacon* GSNumberedTargetMission::CreateTarget(T_INSTANCE* instance) {
    auto* beacon = new MapBeacon;
    beacon->SetTarget(instance);
    beacon->Update();
    return beacon;
}

// Numbers are tried from 01 up to the count of matching names, so they should run without gaps.
// With phone01, phone02 and phone04 the count is 3 and the names tried are 01, 02 and 03; 03 is
// missing, the count drops to 2 and phone04 gets no beacon. A null archive counts 0, so the loop
// never touches it.
void GSNumberedTargetMission::MakeTargets() {
    DestroyTargets();
    m_TargetCount = CountTargets();
    m_TargetsHit = 0;
    m_NextNumber = 0;
    m_NextMeasured = 0;
    // The loop needs its own copy of the count, since m_TargetCount shrinks inside it whenever a
    // target is skipped.
    const int32_t wanted = m_TargetCount;
    for (int32_t i = 0; i < wanted; ++i) {
        char name[kNameLength + 8];
        if (std::snprintf(name, sizeof name, "%s%02d", m_Prefix, ++m_NextNumber) >= int(sizeof name)) {
            DebugPrint("WARNING: %s: the target name %s%02d is too long\n", GetName(), m_Prefix, int(m_NextNumber));
            --m_TargetCount;
            continue;
        }
        auto* instance = static_cast<T_INSTANCE*>(m_TargetArchive->GetInstance(name, false));
        if (instance == nullptr) {
            // A gap in the numbers: the target cannot be struck, so it is not waited for.
            DebugPrint("WARNING: %s: the target archive %s has no %s; the mission counts one target fewer\n",
                       GetName(), m_TargetArchiveName, name);
            --m_TargetCount;
            continue;
        }
        Target target;
        target.beacon = CreateTarget(instance);
        m_Targets.push_back(target);
    }
    m_TargetsCreated = true;
}

// An arrow still carried goes back to m_Highlights before its beacon is deleted. The instances
// belong to the archive and are not freed here.
void GSNumberedTargetMission::DestroyTargets() {
    for (Target& t : m_Targets) {
        if (t.arrow != nullptr) m_Highlights.Release(t.arrow);
        delete t.beacon;
    }
    m_Targets.clear();
}

void GSNumberedTargetMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSMissionState::LoadMissionPhysics(launch);
    // Set after the base call, so that 0 stands whatever the base or the launch block put there.
    if (launch != nullptr) launch->m_StartActionPoint = 0;
}

void GSNumberedTargetMission::Setup() {
    GSMissionState::Setup();
    m_HitClip.SetAlignment(1, 1);
    m_HitClip.SetPosition(320, 144, true);
    m_HitClip.SetDepth(kClipDepth);
    m_LoadStep = 0;
    m_UnloadStep = 0;
    m_TargetsHit = 0;
    // -1 means not counted yet. IsMissionComplete asks for a count above 0, so neither this nor an
    // empty archive wins the mission at once.
    m_TargetCount = -1;
    m_TargetsCreated = false;
    m_TargetWait.Reset();
    m_UnloadWait.Reset();
}

int32_t GSNumberedTargetMission::Load() {
    const int32_t base = GSMissionState::Load();
    // The mission bank is made by the base's second step.
    if (GetLoadStep() < 2) return -1;
    // This m_LoadStep is the class's own counter and hides the base's private one of the same
    // name, which GetLoadStep reads. The base's Load has already run above on this call, so both
    // loads move forward together.
    switch (m_LoadStep) {
    case 0: {
        T_ARCBANK* bank = GetMissionBank();
        if (m_HitClipName[0] != '\0' && m_HitClip.OwnMovie().IsIdle()) {
            m_HitClip.LoadOwnMovie(m_HitClipName, bank, g_SoundBank, nullptr);
        }
        if (m_TargetArchiveName[0] != '\0' && m_TargetArchive == nullptr && bank != nullptr) {
            // A negative slot count means the archive was not found. Otherwise kExtraSlots is
            // added, so an archive needing 40 slots is given 45.
            const int32_t slots = T_ARCBANK::SlotsForArchive(m_TargetArchiveName, bank, false);
            if (slots < 0) {
                DebugPrint("ERROR: %s: the target archive %s is missing; the mission has no targets\n", GetName(),
                           m_TargetArchiveName);
            } else {
                m_TargetArchive = bank->StreamArchive(m_TargetArchiveName, slots + kExtraSlots, -1, 0);
            }
        }
        m_LoadStep = 1;
        return -1;
    }
    case 1:
        if (m_TargetArchive != nullptr) {
            const WaitStatus status = m_TargetWait.Poll(m_TargetArchiveName, ArchiveWaitStatus(m_TargetArchive));
            if (status == WaitStatus::Busy) return -1;
            // A failed load leaves the pointer null, and the mission goes on without targets
            // instead of waiting for ever.
            if (status == WaitStatus::Failed) ReleaseArchive(&m_TargetArchive);
        }
        m_LoadStep = 2;
        return -1;
    default:
        // Both loads must be finished before the bodies are registered and 0 reports the load as
        // done.
        if (base != 0) return -1;
        RegisterTargets();
        return 0;
    }
}

void GSNumberedTargetMission::RegisterTargets() {
    // The flag keeps a second call from attaching the same archive again; Stop clears it so that a
    // later run can register afresh.
    if (m_TargetArchive == nullptr || m_TargetsRegistered) return;
    // Its bodies become the world's smashable objects: a strike posts a smash event.
    SmashableUserData::AttachToObject(m_TargetArchive);
    m_TargetsRegistered = true;
}

int32_t GSNumberedTargetMission::UpdateSetup() {
    SetTimeFromStartPoint(kDefaultSeconds);
    if (!m_TargetsCreated) MakeTargets();
    if (m_TargetCount <= 0) {
        DebugPrint("WARNING: %s: no target named %s..; the mission can only run out of time\n", GetName(), m_Prefix);
    }
    return 0;
}

void GSNumberedTargetMission::OnSetupDone() {
    GSMissionState::OnSetupDone();
    Say("Start");
}

void GSNumberedTargetMission::OnIntroDone() {
    GSMissionState::OnIntroDone();
    if (GetMissionArchive() == nullptr) return;
    m_Highlights.Resize(kArrows);
    m_Highlights.SetModel(GetMissionArchive(), "ARROW");
    m_Highlights.FadeIn(-1, true);
    m_Highlights.SetAllSpin(true, 0.0f, kArrowSpin);
    m_Highlights.SetAllScale(kArrowScale);
    VehicleMover* truck = PlayerTruck();
    // AssignArrows passes over unmeasured targets, so measuring all of them here lets its first
    // pick compare the whole set.
    for (Target& t : m_Targets) t.beacon->MeasureTo(truck);
}

void GSNumberedTargetMission::OnPlayStart() {
    for (Target& t : m_Targets) {
        if (t.beacon->GetState() == MapBeacon::NEW) t.beacon->AddMapIcon();
    }
}

bool GSNumberedTargetMission::OnSmash(T_INSTANCE* instance, const Archive* archive, uint8_t bonus) {
    if (instance == nullptr || archive == nullptr || archive != m_TargetArchive) return false;
    for (Target& t : m_Targets) {
        MapBeacon* beacon = t.beacon;
        // A target already struck is passed over, so hitting its pieces again earns no more time.
        if (beacon->GetState() >= MapBeacon::ICON_REMOVED || !InstanceHolds(beacon->GetTarget(), instance)) continue;
        beacon->MarkHit();
        TimerPanel().AddTime(static_cast<float>(bonus));
        return true;
    }
    return false;
}

void GSNumberedTargetMission::StepHook() {
    VehicleMover* truck = PlayerTruck();
    if (truck == nullptr || m_TargetArchive == nullptr) return;
    // The search is rewound first, so that each step looks through the smash events from the
    // start. Events whose subject is not the player's truck are ignored.
    Events::ResetSearch();
    SmashEvent filter(nullptr, nullptr, 0.0f, Vec3{}, Vec3{}, nullptr, 0, 0);
    while (SmashEvent* e = Events::FindNextSmash(filter)) {
        if (e->GetSubject() == truck) OnSmash(e->GetInstance(), e->GetArchive(), e->GetBonus());
    }
}

void GSNumberedTargetMission::ReleaseArrow(Target& target) {
    if (target.arrow == nullptr) return;
    // The entry fades out by itself, so the target lets go of it at once and the beacon stops
    // moving it. The target then counts as one without an arrow.
    m_Highlights.FadeOutEntry(target.arrow, false, true);
    target.arrow = nullptr;
    target.beacon->SetFollower(nullptr);
}

void GSNumberedTargetMission::OnTargetHit(int32_t target) {
    Say("Collect");
    if (m_HitClip.IsMovieReady()) m_HitClip.PlayAll();
    PlayCheckSound();
    ReleaseArrow(m_Targets[static_cast<size_t>(target)]);
}

void GSNumberedTargetMission::CountHits() {
    for (size_t i = 0; i < m_Targets.size(); ++i) {
        // The state is read before the beacon's Update, because that call moves a struck beacon on
        // to done. Updating first would lose the hit.
        if (m_Targets[i].beacon->GetState() == MapBeacon::ICON_REMOVED) {
            OnTargetHit(static_cast<int32_t>(i));
            ++m_TargetsHit;
        }
        m_Targets[i].beacon->Update();
    }
}

int32_t GSNumberedTargetMission::Update() {
    // Hits are tallied before the base's Update, so whatever runs there sees this tick's total.
    CountHits();
    m_HitClip.Update();
    m_Highlights.UpdateAll();
    return GSMissionState::Update();
}

void GSNumberedTargetMission::MeasureNextTarget() {
    const int32_t count = GetTargetsMade();
    VehicleMover* truck = PlayerTruck();
    // One distance is refreshed per call, in rotation, so a stored distance can be several ticks
    // old. Struck targets are stepped over within the same call, and the limit on tries ends the
    // search when none are left.
    for (int32_t tries = 0; tries < count; ++tries) {
        if (m_NextMeasured >= count) m_NextMeasured = 0;
        Target& t = m_Targets[static_cast<size_t>(m_NextMeasured++)];
        if (t.beacon->GetState() >= MapBeacon::ICON_REMOVED) continue;
        if (truck != nullptr) t.beacon->MeasureTo(truck);
        return;
    }
}

// Distances are compared squared, which gives the same order without a root. Say the arrows sit at
// 100, 400 and 900 and a target without one is at 250: with no free entry, the arrow at 900 is let
// go because 900 exceeds 250. At 950 the newcomer would get nothing. Equal distances cause no
// swap.
void GSNumberedTargetMission::AssignArrows() {
    Target* nearest = nullptr;
    Target* farthest = nullptr;
    for (Target& t : m_Targets) {
        if (t.beacon->GetState() >= MapBeacon::ICON_REMOVED) continue;
        const float d = t.beacon->GetDistanceSq();
        if (d < 0.0f) continue; // not measured yet
        if (t.arrow == nullptr) {
            if (nearest == nullptr || d < nearest->beacon->GetDistanceSq()) nearest = &t;
        } else if (farthest == nullptr || d > farthest->beacon->GetDistanceSq()) {
            farthest = &t;
        }
    }
    if (nearest == nullptr) return;
    // The target's index serves as the entry's id. It stays valid because m_Targets does not grow
    // after MakeTargets.
    const int32_t id = static_cast<int32_t>(nearest - m_Targets.data());
    if (GSPointHighlightEntry* entry = m_Highlights.Acquire(id)) {
        nearest->arrow = entry;
        entry->highlight.FadeOut(true);
        entry->highlight.FadeIn(false);
        entry->highlight.SetMatrix(nearest->beacon->GetMatrix());
        nearest->beacon->SetFollower(&entry->highlight);
        return;
    }
    // Its entry comes free once faded; a later tick hands it on.
    if (farthest != nullptr && farthest->beacon->GetDistanceSq() > nearest->beacon->GetDistanceSq()) {
        ReleaseArrow(*farthest);
    }
}

int32_t GSNumberedTargetMission::UpdatePlay() {
    if (!IsMissionComplete()) {
        MeasureNextTarget();
        AssignArrows();
    }
    return BasePlayStep();
}

void GSNumberedTargetMission::OnUpdate() {
    // The count of -1 is shown as 0. A rise in hits also makes SetCounter add the record's bonus
    // time, on top of the seconds OnSmash gave.
    if (!IsOutroRunning()) SetCounter(m_TargetsHit, m_TargetCount < 0 ? 0 : m_TargetCount);
}

void GSNumberedTargetMission::OnCleanup() {
    for (Target& t : m_Targets) t.beacon->RemoveMapIcon();
}

void GSNumberedTargetMission::Draw() {
    if (IsInExitStage()) return;
    for (Target& t : m_Targets) {
        T_INSTANCE* instance = t.beacon->GetTarget();
        if (instance != nullptr && instance->IsEnabled()) instance->Draw();
    }
    if (GSHud::IsShowing() && m_HitClip.GetMode() != FlashDialog::MODE_STOPPED) m_HitClip.Draw();
    m_Highlights.DrawAll();
    GSMissionState::Draw();
}

void GSNumberedTargetMission::Stop() {
    m_Highlights.ResetAll();
    // The entries have just been reset, so the pointers are cleared to keep DestroyTargets from
    // releasing them again.
    for (Target& t : m_Targets) t.arrow = nullptr;
    // The arrows are clones of the mission archive's model: they go before it does.
    m_Highlights.Resize(0);
    // The beacons point at instances inside the target archive, so they are deleted before it is
    // released.
    DestroyTargets();
    if (m_TargetArchive != nullptr) {
        if (m_TargetsRegistered) SmashableUserData::DetachFromObject(m_TargetArchive);
        m_TargetsRegistered = false;
        ReleaseArchive(&m_TargetArchive);
    }
    m_HitClip.Stop();
    m_HitClip.Detach();
    GSMissionState::Stop();
}

int32_t GSNumberedTargetMission::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (!m_HitClip.UnloadOwnMovie()) return -1;
        m_UnloadStep = 1;
        return -1;
    case 1:
        // Stop has already released the archive, but it may stay listed for a while. The wait is
        // bounded: once Poll stops answering Busy, unloading goes on even if the name is still
        // there. The base unloads last, since the target archive was streamed into the mission's
        // bank.
        if (m_TargetArchiveName[0] != '\0' && IsArchiveListed(m_TargetArchiveName) &&
            m_UnloadWait.Poll(m_TargetArchiveName, WaitStatus::Busy) == WaitStatus::Busy) {
            return -1;
        }
        m_UnloadStep = 2;
        return -1;
    default: return GSMissionState::Unload();
    }
}
