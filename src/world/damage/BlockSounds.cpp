// The block sound list: the sound nodes of the active land blocks' graphics archives,
// one run per block in activation order, played once per world step by their distance
// from the land's focus, with random draws from a private seed pair.

#include "world/damage/PointSound.h"

#include "core/Archive.h"
#include "core/RandNum.h"
#include "scene/SoundNode.h"
#include "shell/GameClock.h"
#include "world/land/Land.h"

#include <cmath>

namespace {

constexpr int kSoundNodeType = 53;
SoundNode* g_Head = nullptr;
SoundNode* g_Tail = nullptr;
uint32_t g_Seeds[2] = {0, 0};

SoundNode* NodeOf(Archive* archive, int32_t i) { return static_cast<SoundNode*>(archive->GetNthOfType(i, kSoundNodeType)); }

Vec3 LocalPosition(SoundNode* node) {
    float m[16];
    node->GetMatrix(m);
    return Vec3{m[12], m[13], m[14]};
}

} // namespace

SoundNode* PointSound::GetListHead() { return g_Head; }
SoundNode* PointSound::GetListTail() { return g_Tail; }
// Touches no node: sounds are not stopped and the nodes keep their links.
void PointSound::ForgetBlockSounds() { g_Head = g_Tail = nullptr; }

void PointSound::StartBlockSounds(Archive* graphics, SampleArchive* samples) {
    if (graphics == nullptr) return;
    const int32_t n = graphics->GetCountOfType(kSoundNodeType);
    // Appending in archive order makes the block's nodes one unbroken run, which StopBlockSounds
    // relies on when it names only the first and last.
    for (int32_t i = 0; i < n; ++i) AppendBlockSound(NodeOf(graphics, i), samples);
}

// The links live in the node itself, so a node can be on the list only once and must be off it
// when it comes here.
void PointSound::AppendBlockSound(SoundNode* node, SampleArchive* samples) {
    if (node == nullptr) return;
    node->SetSoundNext(nullptr);
    node->SetSoundPrev(g_Tail);
    if (g_Tail) {
        g_Tail->SetSoundNext(node);
    } else {
        g_Head = node;
    }
    g_Tail = node;
    if (samples && node->GetName()) node->GetSound3d()->SetSample(samples, node->GetName(), false);
}

void PointSound::StopBlockSounds(Archive* graphics) {
    if (graphics == nullptr) return;
    const int32_t n = graphics->GetCountOfType(kSoundNodeType);
    if (n < 1) return;
    CutBlockSounds(NodeOf(graphics, 0), NodeOf(graphics, n - 1));
}

void PointSound::CutBlockSounds(SoundNode* first, SoundNode* last) {
    if (first == nullptr || last == nullptr) return;
    // Only a run that is on the list (started) is cut out of it.
    if (first != g_Head && first->GetSoundPrev() == nullptr) return;
    SoundNode* before = first->GetSoundPrev();
    // Both neighbours are read before any link changes, since the loop needs the one after the run
    // as its end mark. A null neighbour means the run reached that end of the list, and the head
    // or tail moves instead.
    SoundNode* after = last->GetSoundNext();
    for (SoundNode* node = first; node && node != after; node = node->GetSoundNext()) {
        node->GetSound3d()->Stop();
        node->GetSound3d()->ClearSample();
    }
    if (before) before->SetSoundNext(after);
    if (after) after->SetSoundPrev(before);
    if (g_Head == first) g_Head = after;
    if (g_Tail == last) g_Tail = before;
    first->SetSoundPrev(nullptr);
    last->SetSoundNext(nullptr);
}

// Full volume holds up to the inner radius, then falls with the cube of the remaining distance to
// zero at the outer one. For radii 10 and 30 at distance 20, f is 0.5 and full is 2047; at 50
// percent the result is 1023.
int32_t PointSound::BlockSoundVolume(float d, uint16_t inner, uint16_t outer, uint16_t percent) {
    const float r1 = inner, r2 = outer;
    if (d <= r1) return static_cast<int32_t>(static_cast<float>(percent) * 16383.0f / 100.0f);
    if (d >= r2) return 0;
    // Reached only when d lies strictly between the radii, so the divisor is above zero.
    const float f = (r2 - d) / (r2 - r1);
    const int32_t full = static_cast<int32_t>(f * f * f * 16383.0f);
    return full * percent / 100;
}

void PointSound::PlayBlockSound(SoundNode* node, float distance) {
    Sound3d* sound = node ? node->GetSound3d() : nullptr;
    if (sound == nullptr || !node->IsSoundEnabled()) return;
    const int32_t volume = BlockSoundVolume(distance, node->GetSoundInnerRadius(), node->GetSoundOuterRadius(),
                                            node->GetSoundVolume());
    const Vec3 p = LocalPosition(node);
    if (sound->GetSlot() == nullptr) {
        // With no slot free the node stays silent for this call. A continuous node tries again at
        // the next step in range, while a timed one waits for its next interval.
        if (!sound->AcquireSlot()) return;
        sound->SetVelocity(Vec3{0, 0, 0});
        sound->SetPosition(p);
        sound->SetVolume(volume);
        sound->SetPriority(0);
        sound->SetPitch(1.0f);
        sound->SetDopplerFactor(node->IsSoundDoppler() ? 1.0f : 0.0f);
        sound->Play();
        return;
    }
    Vec3 was;
    // The old position must be read before it is overwritten, as the velocity is the distance
    // moved over the step: 0.5 units in 0.02 s gives 25 per second. A zero step keeps the previous
    // velocity and avoids the division.
    sound->GetPosition(&was);
    const float dt = g_StepTime;
    if (dt > 0.0f) sound->SetVelocity((p - was) * (1.0f / dt));
    sound->SetPosition(p);
    sound->SetVolume(volume);
    sound->Play();
}

void PointSound::UpdateBlockSounds() {
    if (g_Head == nullptr) return;
    // The shared generator's seeds are set aside so that draws made here do not shift the sequence
    // other code sees. The private pair must be read back before the pop restores the shared one.
    const bool pushed = RandNum::PushSavedSeeds();
    RandNum::SetSeeds(g_Seeds[0], g_Seeds[1]);
    const float dt = g_StepTime;
    for (SoundNode* node = g_Head; node; node = node->GetSoundNext()) {
        const float lo = node->GetSoundMinInterval(), hi = node->GetSoundMaxInterval();
        const float d = std::sqrt(Land::DistanceSqToFocus(LocalPosition(node)));
        if (d < static_cast<float>(node->GetSoundOuterRadius())) {
            if (node->IsSoundContinuous()) {
                PlayBlockSound(node, d);
            } else if (node->GetSound3d()->GetSlot() == nullptr && node->GetSoundTimer() == 0.0f) {
                node->SetSoundTimer(lo + RandNum::RandUnit(0) * (hi - lo));
            } else {
                const float t = node->GetSoundTimer() - dt;
                if (t > 0.0f) {
                    node->SetSoundTimer(t);
                } else {
                    // The next wait is drawn in the same step as the play, and it is drawn even if
                    // the sound could not start.
                    PlayBlockSound(node, d);
                    node->SetSoundTimer(lo + RandNum::RandUnit(0) * (hi - lo));
                }
            }
        } else {
            // One step: a one-shot node plays in the first step after the focus comes in.
            node->SetSoundTimer(0.016666668f);
        }
        if (node == g_Tail) break;
    }
    RandNum::GetSeeds(&g_Seeds[0], &g_Seeds[1]);
    if (pushed) RandNum::PopAndSaveSeeds();
}
