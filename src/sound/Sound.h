#pragma once
// Sound: the plain (2D) sample handle, and, as static functions, the sound system's
// front end through which the game starts, runs and stops sound.
//
// The handle rule throughout the game: bind a handle to a sample once; each time it
// is to sound, AcquireSlot, set the volume, Play. A looping sample is kept alive by
// playing it every fixed step and falls silent 0.04 s after the last Play. The owner
// releases the handle (the destructor does so too when the owner forgot).
//
// Volumes are integers 0..16383 everywhere in sound; outside values are clamped as
// whole integers, with a warning.

#include "sound/SampleHandle.h"

#include <cstdint>

class ManagedHeap_c;
class SampleArchive;
class SoundListener;
class SoundSlot;
struct SampleRecord;

class Sound : public SampleHandle<Sound, SoundSlot> {
public:
    static constexpr int32_t kMaxVolume = 16383;
    static constexpr int kCategoryCount = 8;
    static constexpr int kListenerCount = 2;
    static constexpr int kEffectCount = 16;
    static constexpr int kEffectWords = 10;
    static constexpr int kByteTableSize = 12;

    // --- the 2D handle (Play, Stop, SetVolume, SetPitch, SetPriority and the rest in
    // SampleHandle) ------------------------------------------------------------------------
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    bool SetSampleByIndex(SampleArchive* archive, int index);
    void ClearSample();
    // Stops the voice, then ClearSample.
    void Release();
    // A voice for this handle: the one it has, or the pool's front one unless that is
    // bound to something more important. False without a sample or a voice.
    bool AcquireSlot();
    void SetFrequency(uint32_t samplesPerSecond);
    void CleFreear();

    // --- the front end -----------------------------------------------------------------
    // The sound heap for archive tables; null unless set.
    static ManagedHeap_c* s_Heap;

    // The voice pools, then the effects volume at full.
    static void Init(int count2d, int count3d);
    static void InitCore(int count2d, int count3d);
    static void Shutdown();
    static void FreeVoices();
    // One fixed step: speech, pause toggle, listener, voices, music, archives, one
    // commit of the deferred 3D settings.
    static void Update(float stepTime);

    static void SetCategoryVolume(int category, float multiplier);
    static float GetCategoryVolume(int category);

    static SoundListener* AllocListener();
    static void FreeListener(SoundListener** listener);
    static void SetActiveListener(int index);
    static SoundListener* GetActiveListener();
    static SoundListener* GetListener(int index);
    static bool IsListenerInUse(int index);

    static void SetEffect(int index, const int32_t words[kEffectWords]);
    // The stored target, or 0 when the effect is not defined.
    static int32_t SetEffectVolume(int index, int32_t volume);
    static int32_t GetEffectVolume(int index);
    static bool UpdateEffectFades();
    static void SetByteTableEntry(int index, uint8_t value);
    static uint8_t GetByteTableEntry(int index);
    static void SetFadeLevel(float level);
    static float GetFadeLevel();

    // Stops every voice (window deactivated, game paused); ResumeAllVoices does
    // nothing, the owners play their sounds again.
    static void StopAllVoices();
    static void ResumeAllVoices();
    static void SetPriorityOverride(uint8_t priority);
    static void ClearPriorityOverride();

    // The reverb preset 0..8 on the first EAX slot; other indices are ignored.
    static void SetEnvironment(int preset);
    static void SetEffectsVolume(int32_t volume);
    static int32_t GetEffectsVolume();
    // Hundredths of a decibel for a volume of a category (0..7 scaled by the category
    // and the effects volume, -1 by the effects volume only, below -1 neither).
    static int32_t VolumeToAttenuation(int32_t volume, int category);
    // The 17-point curve from level 0..1 to -6000..0.
    static int32_t LevelToAttenuation(float level);

};

// The smaller of two floats.
float MinFloat(float a, float b);
