// The sound front end: start-up and exit of the voice pools, the per-step update,
// the volume categories of the 3D voices, the listeners, the effect volumes with
// their fades, and the global stop of the voices.
#include "sound/Sound.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/SoundListener.h"
#include "sound/Speech.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/Sound3dSlot.h"
#include "sound/pc/SoundDevice.h"
#include "sound/pc/SoundSlot.h"

#include <atomic>
#include <cstring>

namespace {

// Read by the volume conversion, which the sound streams' workers use too.
std::atomic<float> g_CategoryVolume[Sound::kCategoryCount];
SoundListener g_Listeners[Sound::kListenerCount];
uint8_t g_ListenerInUse[Sound::kListenerCount];
int g_ActiveListener = 0;
int32_t g_Effects[Sound::kEffectCount][Sound::kEffectWords];
uint8_t g_ByteTable[Sound::kByteTableSize];
float g_FadeLevel = 0.0f;

// Word 1 of an effect packs two signed 16-bit volumes: the current one in the low half, the target
// in the high half. Current 1000 (0x03E8) with target 16383 (0x3FFF) is stored as 0x3FFF03E8.
int16_t EffectCurrent(int index) { return static_cast<int16_t>(static_cast<uint32_t>(g_Effects[index][1]) & 0xFFFF); }
int16_t EffectTarget(int index) { return static_cast<int16_t>(static_cast<uint32_t>(g_Effects[index][1]) >> 16); }
// Both halves pass through uint16_t, since a negative current volume would otherwise be
// sign-extended over the target's bits.
void SetEffectWord(int index, int16_t current, int16_t target) {
    g_Effects[index][1] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(target)) << 16) |
                                               static_cast<uint16_t>(current));
}

} // namespace

void Sound::Init(int count2d, int count3d) {
    InitCore(count2d, count3d);
    SetEffectsVolume(kMaxVolume);
}

void Sound::InitCore(int count2d, int count3d) {
    SoundSlot::CreatePool(count2d);
    Sound3dSlot::CreatePool(count3d);
    Sound3dSlot::ClearRefreshFlags();
    SampleArchive::ClearList();
    for (int i = 0; i < kListenerCount; ++i) {
        g_ListenerInUse[i] = 0;
        g_Listeners[i].Reset();
    }
    g_ActiveListener = 0;
    // A first word of 0 marks an effect as not set, and SetEffectVolume refuses it. The other
    // words keep what they held.
    for (int i = 0; i < kEffectCount; ++i) {
        g_Effects[i][0] = 0;
    }
    memset(g_ByteTable, 0xFF, sizeof(g_ByteTable));
    // The stored volumes start as zero, which is silence, so the categories are heard only once
    // this has run.
    for (int i = 0; i < kCategoryCount; ++i) {
        g_CategoryVolume[i].store(1.0f, std::memory_order_relaxed);
    }
}

void Sound::Shutdown() { FreeVoices(); }

void Sound::FreeVoices() {
    SoundSlot::FreePool();
    Sound3dSlot::FreePool();
}

// One step of the whole sound system. The order matters: a pause request is settled before the
// voices are updated, and the listener's new values are committed only after them.
void Sound::Update(float stepTime) {
    SoundDevice* device = SoundDevice::GetInstance();
    speech::Update(stepTime);
    // The request is cleared once handled, so one request flips the pause once. Pausing takes
    // effect in this same step, because the voice updates below test the new state.
    if (device->IsPauseToggleRequested()) {
        device->SetPaused(!device->IsPaused());
        if (device->IsPaused()) {
            Sound3dSlot::PausePlaying();
            SoundSlot::PausePlaying();
        } else {
            Sound3dSlot::RestartBound();
            SoundSlot::RestartBound();
        }
        device->SetPauseToggleRequest(false);
    }
    // The DirectSound listener follows listener 0, with x negated.
    IDirectSound3DListener* listener = device->GetListener();
    // The x of each vector is negated, up and forward included, so that the whole frame is
    // mirrored alike; mirroring the position alone would leave the directions pointing the wrong
    // way. A failed call is logged and the step goes on.
    if (listener != nullptr) {
        const SoundListener& l = g_Listeners[0];
        const Vec3& p = l.GetPosition();
        const Vec3& v = l.GetVelocity();
        const float* up = l.GetRow(1);
        const float* forward = l.GetRow(2);
        if (FAILED(listener->SetPosition(-p.x, p.y, p.z, DS3D_DEFERRED))) {
            DebugPrint("DIRECT SOUND 9: FAILED TO SET POSITION!!!\n");
        }
        if (FAILED(listener->SetVelocity(-v.x, v.y, v.z, DS3D_DEFERRED))) {
            DebugPrint("DIRECT SOUND 9: FAILED TO SET VELOCITY!!!\n");
        }
        if (FAILED(listener->SetOrientation(-forward[0], forward[1], forward[2], -up[0], up[1], up[2],
                                            DS3D_DEFERRED))) {
            DebugPrint("DIRECT SOUND 9: FAILED TO SET ORIENTATION!!!\n");
        }
    }
    // While paused, effect fades and voices stand still, but the stream player and the archives
    // below are still updated, so loading can go on.
    if (!device->IsPaused()) {
        UpdateEffectFades();
        SoundSlot::UpdateAll(stepTime);
        Sound3dSlot::UpdateAll(stepTime);
    }
    StreamPlayer::GetInstance()->Update(stepTime);
    SampleArchive::UpdateAll(stepTime);
    // The settings above were deferred; this applies them together, so no sound is computed from a
    // new position with an old orientation.
    if (listener != nullptr && FAILED(listener->CommitDeferredSettings())) {
        DebugPrint("DIRECT SOUND 9: FAILED TO COMMIT DEFERRED SETTINGS!!!\n");
    }
}

// --- categories ------------------------------------------------------------------------------

void Sound::SetCategoryVolume(int category, float multiplier) {
    if (category < 0 || category >= kCategoryCount) {
        DebugPrint("INVALID CATAGORY %d\n", category);
        return;
    }
    // Compares the value as given, before clamping: 1.5 passed twice is stored as 1 and refreshes
    // the voices both times. NaN equals nothing, so it goes on to be stored as 0.
    if (multiplier == g_CategoryVolume[category].load(std::memory_order_relaxed)) {
        return;
    }
    // Not above 0 (NaN too) is silence; above 1 is full.
    const float stored = !(multiplier > 0.0f) ? 0.0f : multiplier > 1.0f ? 1.0f : multiplier;
    // Relaxed order is enough, since each volume stands alone and no other data is published
    // through it.
    g_CategoryVolume[category].store(stored, std::memory_order_relaxed);
    Sound3dSlot::SetVolumeRefresh();
}

// An unknown category gives 1, so a voice multiplied by it keeps its volume.
float Sound::GetCategoryVolume(int category) {
    if (category < 0 || category >= kCategoryCount) {
        return 1.0f;
    }
    return g_CategoryVolume[category].load(std::memory_order_relaxed);
}

// --- listeners -----------------------------------------------------------------------------

SoundListener* Sound::AllocListener() {
    // Hands out the first free listener as its last user left it; only InitCore resets the
    // listeners here.
    for (int i = 0; i < kListenerCount; ++i) {
        if (!g_ListenerInUse[i]) {
            g_ListenerInUse[i] = 1;
            return &g_Listeners[i];
        }
    }
    return nullptr;
}

void Sound::FreeListener(SoundListener** listener) {
    if (listener == nullptr || *listener == nullptr) {
        return;
    }
    // A pointer that is not one of the table's listeners frees nothing, but the caller's pointer
    // is still cleared.
    for (int i = 0; i < kListenerCount; ++i) {
        if (*listener == &g_Listeners[i]) {
            g_ListenerInUse[i] = 0;
        }
    }
    *listener = nullptr;
}

// Selects only what GetActiveListener returns; Update feeds DirectSound from listener 0 whatever
// is active. An index out of range keeps the previous choice.
void Sound::SetActiveListener(int index) {
    if (index >= 0 && index < kListenerCount) {
        g_ActiveListener = index;
    }
}

SoundListener* Sound::GetActiveListener() { return &g_Listeners[g_ActiveListener]; }

SoundListener* Sound::GetListener(int index) {
    return (index >= 0 && index < kListenerCount) ? &g_Listeners[index] : nullptr;
}

bool Sound::IsListenerInUse(int index) { return index >= 0 && index < kListenerCount && g_ListenerInUse[index]; }

// --- effects ---------------------------------------------------------------------------------

void Sound::SetEffect(int index, const int32_t words[kEffectWords]) {
    // Word 1 is copied with both its halves, so words whose current and target volumes differ
    // start a fade at the next update that is not paused.
    if (index >= 0 && index < kEffectCount && words != nullptr) {
        memcpy(g_Effects[index], words, sizeof(g_Effects[index]));
    }
}

int32_t Sound::SetEffectVolume(int index, int32_t volume) {
    if (index < 0 || index >= kEffectCount || g_Effects[index][0] == 0) {
        return 0;
    }
    if (volume > kMaxVolume) {
        DebugPrint("WARNING volume clipped at maximum for effect %d\n", index);
        volume = kMaxVolume;
    } else if (volume < 0) {
        DebugPrint("WARNING volume clipped at minimum for effect %d\n", index);
        volume = 0;
    }
    // Only the target changes; UpdateEffectFades moves the current volume towards it. The return
    // value is therefore the clamped target, while GetEffectVolume reports how far the fade has
    // come.
    SetEffectWord(index, EffectCurrent(index), static_cast<int16_t>(volume));
    return volume;
}

int32_t Sound::GetEffectVolume(int index) { return (index >= 0 && index < kEffectCount) ? EffectCurrent(index) : 0; }

// Moves each effect one step towards its target and tells whether one moved. The step is per call,
// not scaled by time, so the speed of a fade follows the update rate.
bool Sound::UpdateEffectFades() {
    bool moved = false;
    for (int i = 0; i < kEffectCount; ++i) {
        const int32_t current = EffectCurrent(i);
        const int32_t target = EffectTarget(i);
        if (current == target) {
            continue;
        }
        // Rises by 750 and falls by 250, stopping at the target: 0 to 1000 goes 750, 1000, and
        // 1000 to 400 goes 750, 500, 400. The sums are 32-bit, so they cannot wrap before they are
        // limited.
        const int32_t next = current < target ? (current + 750 < target ? current + 750 : target)
                                              : (current - 250 > target ? current - 250 : target);
        SetEffectWord(i, static_cast<int16_t>(next), static_cast<int16_t>(target));
        moved = true;
    }
    return moved;
}

void Sound::SetByteTableEntry(int index, uint8_t value) {
    if (index >= 0 && index < kByteTableSize) {
        g_ByteTable[index] = value;
    }
}

// An index out of range reads as 0, unlike an entry not yet set, which reads as 255 after
// InitCore.
uint8_t Sound::GetByteTableEntry(int index) { return (index >= 0 && index < kByteTableSize) ? g_ByteTable[index] : 0; }

void Sound::SetFadeLevel(float level) { g_FadeLevel = level; }
float Sound::GetFadeLevel() { return g_FadeLevel; }

// --- stopping -------------------------------------------------------------------------------

void Sound::StopAllVoices() {
    SoundSlot::StopAll();
    Sound3dSlot::StopAll();
}

void Sound::ResumeAllVoices() {}

// The first argument switches the override on or off. It concerns the 3D voices only.
void Sound::SetPriorityOverride(uint8_t priority) { Sound3dSlot::SetPriorityOverride(true, priority); }
void Sound::ClearPriorityOverride() { Sound3dSlot::SetPriorityOverride(false, 0); }
