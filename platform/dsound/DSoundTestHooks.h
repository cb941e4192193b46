#pragma once
// Test hooks of the OpenAL-backed DirectSound stand-in: a loopback device whose mix
// advances only when a test renders it, device faults on demand, and read-outs of
// what OpenAL holds for a buffer, the listener and the reverb.

#include "platform/dsound/dsound.h"

// The next device opened renders into memory at this rate (stereo float) instead of
// playing; 0 returns to the real device.
void DirectSoundUseLoopback(int frequency);
// Mixes `frames` stereo frames of the loopback device into `out` (2 x frames floats);
// false when no loopback device is open.
bool DirectSoundRenderLoopback(float* out, int frames);
// The next Initialize fails as when no playback device is there.
void DirectSoundFailNextOpen(bool fail);
// The hardware 3D buffer count that GetCaps reports; -1 (the default) reports the
// device's own mono source count.
void DirectSoundSetHardware3dBuffers(int count);
// Whether the open device has EFX (and so the EAX property sets).
bool DirectSoundHasEfx();
// Switches EFX off for the next device opened (as on a device without it).
void DirectSoundDisableEfx(bool disable);

// What OpenAL holds for one buffer's source; positions in OpenAL's right-handed axes.
struct DirectSoundSourceInfo {
    bool playing;
    bool paused;
    bool looping;
    bool relative;
    bool eaxSend;       // the source feeds the reverb slot
    bool sharedSample;  // plays a shared IDirectSoundSample
    float gain;
    float pitch;
    float referenceDistance;
    float maxDistance;
    float rolloff;
    float position[3];
    float velocity[3];
    int byteOffset;
    int bufferBytes;    // bytes of the OpenAL buffer attached (streaming: of one segment)
    bool streaming;     // a streaming buffer (DSBCAPS_CTRLPOSITIONNOTIFY)
    int queuedSegments; // streaming: segments queued on the source
    int playedSegments; // streaming: of those, the ones played and not yet taken back
};
bool DirectSoundGetSourceInfo(IUnknown* buffer, DirectSoundSourceInfo* info);

struct DirectSoundListenerInfo {
    float position[3];
    float velocity[3];
    float at[3];
    float up[3];
    float dopplerFactor;
    float speedOfSound;
    bool deferring; // deferred settings wait for a commit
};
bool DirectSoundGetListenerInfo(DirectSoundListenerInfo* info);

// The EAX reverb effect as OpenAL holds it, in the order of EFXEAXREVERBPROPERTIES.
struct DirectSoundReverbInfo {
    bool active; // loaded into the slot that 3D sources feed
    float density, diffusion, gain, gainHF, gainLF, decayTime, decayHFRatio, decayLFRatio;
    float reflectionsGain, reflectionsDelay, reflectionsPan[3];
    float lateReverbGain, lateReverbDelay, lateReverbPan[3];
    float echoTime, echoDepth, modulationTime, modulationDepth, airAbsorptionGainHF;
    float hfReference, lfReference, roomRolloffFactor;
    int decayHFLimit;
};
bool DirectSoundGetReverbInfo(DirectSoundReverbInfo* info);

// Live OpenAL sources and buffers of the stand-in (buffers count samples and the
// buffers' own data; sources count streaming buffers too).
int DirectSoundLiveSources();
int DirectSoundLiveAlBuffers();
bool DirectSoundHrtfEnabled();
// Whether the open device has any HRTF data to mix with.
bool DirectSoundHrtfAvailable();
