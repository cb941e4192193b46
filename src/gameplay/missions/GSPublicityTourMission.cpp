/*
 * Adds crowds of screaming fans and a white flash to a checkpoint race. Three groups rotate
 * through the roles previous, current and next. A group's samples stream in the background, are
 * bound to its two sounds during play once loaded, and are then played and placed on each update.
 * Passing a checkpoint frees the previous group and reuses it as the next one. A group without
 * samples stays silent and does not stop the race.
 */
#include "gameplay/missions/GSPublicityTourMission.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "scene/Material.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "trading/world/GameLaunchInfo.h"

#include <cstdio>

namespace {
constexpr int32_t kFlashDepth = 65423;
// The crowds' archives: a one-entry list, so every crowd is number 0.
constexpr uint32_t kCrowdCount = 1;
} // namespace

GSPublicityTourMission::GSPublicityTourMission() {
    SetName("GSPublicityTourMission");
    SetMissionNumber(kMissionNumber);
    SetStandardResources("PUBMISS.ARC", "pubtourwinanim", "pubtourloseanim");
    SetCheckpointGroup(162);
    SetHitClip("PubTourCheckpointAnim");
    SetSpeedLimit(kLimitMph);
}

GSPublicityTourMission::~GSPublicityTourMission() {
    for (FanGroup& group : m_Groups) ReleaseGroup(group);
}

void GSPublicityTourMission::LoadMissionPhysics(GameLaunchInfo* launch) {
    GSCheckpointMission::LoadMissionPhysics(launch);
    if (launch == nullptr) return;
    GameLaunchInfo::SetCharacterAndTrailer(launch, 8, 0, -1);
    launch->SetMapArchive("miss2map.arc");
}

void GSPublicityTourMission::StreamGroup(FanGroup& group) {
    char name[32];
    // The remainder keeps the number inside the list: with a count of 1, calls 0, 1 and 2 all give
    // "Mission2Girls0".
    std::snprintf(name, sizeof name, "Mission2Girls%u", static_cast<unsigned>(m_NextCrowd++ % kCrowdCount));
    char file[40];
    std::snprintf(file, sizeof file, "%s.hdr", name);
    if (g_SoundBank == nullptr || GetArchiveFileSize(file) < 0) {
        DebugPrint("WARNING: %s: the fans' %s is missing; that crowd is silent\n", GetName(), name);
        return;
    }
    group.archive = SoundArcBank_c::StreamArchive(g_SoundBank, name, 1, -1);
    // Tells UpdatePlay that the sounds still have to be bound once the archive has loaded.
    group.needsSetup = group.archive != nullptr;
}

void GSPublicityTourMission::ReleaseGroup(FanGroup& group) {
    // The sounds play samples from the archive, so they are stopped and released before it is.
    for (Sound3d& sound : group.sounds) {
        sound.Stop();
        sound.Release();
    }
    group.bound = false;
    group.needsSetup = false;
    if (group.archive != nullptr) SampleArchive::Release(&group.archive);
}

void GSPublicityTourMission::Setup() {
    GSCheckpointMission::Setup();
    m_NextCrowd = 0;
    m_Previous = 0;
    m_CurrentGroup = 1;
    m_NextGroup = 2;
    m_Flash = 0;
    for (FanGroup& group : m_Groups) StreamGroup(group);
    m_CrowdWait.Reset();
}

int32_t GSPublicityTourMission::Load() {
    if (GSCheckpointMission::Load() != 0) return -1;
    // Only the two groups that will be heard first are waited for; the previous one may still be
    // streaming when play begins.
    for (int32_t i : {m_CurrentGroup, m_NextGroup}) {
        FanGroup& group = m_Groups[i];
        if (group.archive == nullptr) continue;
        const WaitStatus status = m_CrowdWait.Poll("the fans' samples", SoundArchiveWaitStatus(group.archive));
        if (status == WaitStatus::Busy) return -1;
        // A failed crowd is dropped and the loop goes on, so the mission loads without it.
        if (status == WaitStatus::Failed) ReleaseGroup(group);
    }
    return 0;
}

int32_t GSPublicityTourMission::UpdateSetup() {
    const int32_t result = GSCheckpointMission::UpdateSetup();
    if (result != 0) return result;
    if (HasCurrentCheckpoint()) {
        m_Groups[m_CurrentGroup].radius = kNearRadius;
        m_Groups[m_CurrentGroup].matrix = CurrentHolder().GetMatrix();
    }
    if (HasNext()) {
        m_Groups[m_NextGroup].radius = kNearRadius;
        m_Groups[m_NextGroup].matrix = NextHolder().GetMatrix();
    }
    return 0;
}

void GSPublicityTourMission::PlayGroup(FanGroup& group) {
    if (!group.bound) return;
    // Elements 12 to 14 hold the checkpoint's position and 0 to 2 its side axis. The two sounds
    // sit on either side, half a radius out: with a unit axis, 7.5 for the near radius of 15 and
    // 15 for the far radius of 30.
    const Vec3 centre{group.matrix.m[12], group.matrix.m[13], group.matrix.m[14]};
    const Vec3 side{group.matrix.m[0], group.matrix.m[1], group.matrix.m[2]};
    for (int32_t s = 0; s < 2; ++s) {
        Sound3d& sound = group.sounds[s];
        // A scream that already has its voice keeps playing; only its place moves.
        const bool fresh = sound.GetSlot() == nullptr;
        // Without a free voice the sound is left out for now and tried again on the next update.
        if (!sound.AcquireSlot()) continue;
        const float sign = s == 0 ? -1.0f : 1.0f;
        sound.SetVolume(Sound::kMaxVolume);
        sound.SetDopplerFactor(0.0f);
        sound.SetPosition(centre + side * (sign * 0.5f * group.radius));
        sound.SetOrientation(side * sign);
        if (fresh) sound.Play();
    }
}

int32_t GSPublicityTourMission::UpdatePlay() {
    for (FanGroup& group : m_Groups) {
        if (!group.needsSetup || group.archive == nullptr || !group.archive->IsLoaded()) continue;
        // Cleared before binding, so it is tried once per archive. If either sample is missing,
        // bound stays false and PlayGroup skips the group.
        group.needsSetup = false;
        group.bound = group.sounds[0].SetSample(group.archive, "girlScream_0", true) &&
                      group.sounds[1].SetSample(group.archive, "girlScream_1", true);
    }
    if (HasCurrentCheckpoint()) {
        m_Groups[m_NextGroup].radius = kFarRadius;
        m_Groups[m_NextGroup].matrix = CurrentHolder().GetMatrix();
    }
    PlayGroup(m_Groups[m_CurrentGroup]);
    PlayGroup(m_Groups[m_NextGroup]);
    return GSCheckpointMission::UpdatePlay();
}

// From previous 0, current 1, next 2 the roles become 1, 2 and 0: the freed group 0 is filled
// again as the next one. After the last checkpoint it stays empty and there is no flash.
void GSPublicityTourMission::RotateGroups(bool last) {
    ReleaseGroup(m_Groups[m_Previous]);
    const int32_t old = m_Previous;
    m_Previous = m_CurrentGroup;
    m_CurrentGroup = m_NextGroup;
    m_NextGroup = old;
    if (last) return;
    StreamGroup(m_Groups[m_NextGroup]);
    m_Flash = kFlashStart;
}

void GSPublicityTourMission::OnCheckpoint() { RotateGroups(GetCurrent() >= GetCount()); }

void GSPublicityTourMission::Draw() {
    GSCheckpointMission::Draw();
    if (m_Flash <= 0) return;
    // The flash level becomes the top byte, the alpha, over white. It falls with each Draw, not
    // with time: 255, 205, 155, 105, 55, 5, then 0, so six frames show it.
    const uint32_t alpha = static_cast<uint32_t>(m_Flash) << 24;
    GrDrawFilledRect(0, 0, kFlashDepth, 640, 480, alpha | 0x00FFFFFFu);
    m_Flash = m_Flash > kFlashFall ? m_Flash - kFlashFall : 0;
}

void GSPublicityTourMission::Stop() {
    for (FanGroup& group : m_Groups) ReleaseGroup(group);
    GSCheckpointMission::Stop();
}
