// Test hooks of the DirectSound stand-in (DSoundTestHooks.h): they read what OpenAL
// itself holds, so that tests check the sources, not our bookkeeping.
#include "platform/dsound/ALInternal.h"
#include "platform/dsound/DSoundTestHooks.h"

#include <algorithm>

// A rate of zero or below is stored as 0, so 44100 is kept and -1 selects the real device. Only
// the option changes here; a device that is already open stays as it is.
void DirectSoundUseLoopback(int frequency) { AlOptions().loopbackFrequency = frequency > 0 ? frequency : 0; }
void DirectSoundFailNextOpen(bool fail) { AlOptions().failNextOpen = fail; }
// Stored without clamping, because -1 has to get through as the value for the device's own count.
void DirectSoundSetHardware3dBuffers(int count) { AlOptions().hardware3dOverride = count; }
void DirectSoundDisableEfx(bool disable) { AlOptions().disableEfx = disable; }
bool DirectSoundHasEfx() { return Al().alive && Al().efx; }

bool DirectSoundRenderLoopback(float* out, int frames) {
    AlBackend& b = Al();
    // Held for the whole mix, so code that takes the same lock cannot change sources halfway
    // through. The mutex is recursive, so a thread already holding it may call this.
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (!b.alive || !b.loopback || out == nullptr || frames <= 0) {
        return false;
    }
    // The count is in frames, not floats: 480 stereo frames write 960 floats, and `out` must have
    // room for them.
    alcRenderSamplesSOFT(b.device, out, frames);
    // Playback has just moved on, so threads waiting on `mixed` are woken to look again. The lock
    // is still held here, and a waiter that needs it goes on only after this function returns.
    b.mixed.notify_all();
    return true;
}

// Finds the OpenAL source behind a COM buffer, then queries it field by field. On a false return
// `info` has not been written.
bool DirectSoundGetSourceInfo(IUnknown* buffer, DirectSoundSourceInfo* info) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (buffer == nullptr || info == nullptr || !Al().alive) {
        return false;
    }
    IDirectSoundBuffer* ds = nullptr;
    // Asking through QueryInterface lets a test pass another interface of the same buffer object,
    // such as its 3D one. Success adds a reference, which must be released below.
    if (FAILED(buffer->QueryInterface(IID_IDirectSoundBuffer, reinterpret_cast<void**>(&ds))) || ds == nullptr) {
        return false;
    }
    // A buffer is one of two concrete classes, and dynamic_cast gives null for the one it is not.
    // The static_cast before it relies on the object implementing IDirectSoundBuffer8.
    DsBuffer* b = dynamic_cast<DsBuffer*>(static_cast<IDirectSoundBuffer8*>(ds));
    DsStreamBuffer* stream = dynamic_cast<DsStreamBuffer*>(static_cast<IDirectSoundBuffer8*>(ds));
    const ALuint source = b ? b->source() : stream ? stream->source() : 0;
    // Gives back the reference from QueryInterface. `b` and `stream` are still used below, so the
    // caller's own reference must keep the object alive.
    ds->Release();
    if (source == 0) {
        return false;
    }
    *info = DirectSoundSourceInfo{};
    // The struct was just cleared, so the segment counts stay 0 for a buffer that is not
    // streaming.
    if (stream != nullptr) {
        info->streaming = true;
        stream->queueState(&info->queuedSegments, &info->playedSegments, &info->bufferBytes);
    }
    ALint value = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &value);
    // A source in its initial or stopped state leaves both `playing` and `paused` false.
    info->playing = value == AL_PLAYING;
    info->paused = value == AL_PAUSED;
    alGetSourcei(source, AL_LOOPING, &value);
    info->looping = value == AL_TRUE;
    alGetSourcei(source, AL_SOURCE_RELATIVE, &value);
    info->relative = value == AL_TRUE;
    alGetSourcef(source, AL_GAIN, &info->gain);
    alGetSourcef(source, AL_PITCH, &info->pitch);
    alGetSourcef(source, AL_REFERENCE_DISTANCE, &info->referenceDistance);
    alGetSourcef(source, AL_MAX_DISTANCE, &info->maxDistance);
    alGetSourcef(source, AL_ROLLOFF_FACTOR, &info->rolloff);
    alGetSource3f(source, AL_POSITION, &info->position[0], &info->position[1], &info->position[2]);
    alGetSource3f(source, AL_VELOCITY, &info->velocity[0], &info->velocity[1], &info->velocity[2]);
    // For a streaming source OpenAL counts this offset from the start of the whole queue, so it
    // can exceed the size of one segment.
    alGetSourcei(source, AL_BYTE_OFFSET, &info->byteOffset);
    ALint attached = 0;
    alGetSourcei(source, AL_BUFFER, &attached);
    // Streaming buffers already got their segment size from queueState. With nothing attached the
    // name is 0 and `bufferBytes` stays 0.
    if (attached && stream == nullptr) {
        alGetBufferi(static_cast<ALuint>(attached), AL_SIZE, &info->bufferBytes);
    }
    if (b != nullptr) {
        // OpenAL cannot report a source's sends; the stand-in sets them in one place.
        info->eaxSend = b->sendOn();
        info->sharedSample = b->sample() != nullptr;
    }
    return true;
}

bool DirectSoundGetListenerInfo(DirectSoundListenerInfo* info) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (info == nullptr || !Al().alive) {
        return false;
    }
    // Vectors are handed out in OpenAL's axes without AlToDs, so a listener set to z = 5 in
    // DirectSound reads back as z = -5.
    alGetListener3f(AL_POSITION, &info->position[0], &info->position[1], &info->position[2]);
    alGetListener3f(AL_VELOCITY, &info->velocity[0], &info->velocity[1], &info->velocity[2]);
    ALfloat orientation[6] = {};
    alGetListenerfv(AL_ORIENTATION, orientation);
    // OpenAL returns the orientation as six floats, the "at" vector first and the "up" vector
    // after it.
    std::copy(orientation, orientation + 3, info->at);
    std::copy(orientation + 3, orientation + 6, info->up);
    info->dopplerFactor = alGetFloat(AL_DOPPLER_FACTOR);
    info->speedOfSound = alGetFloat(AL_SPEED_OF_SOUND);
    info->deferring = Al().deferring;
    return true;
}

bool DirectSoundGetReverbInfo(DirectSoundReverbInfo* info) {
    AlBackend& b = Al();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (info == nullptr || !b.alive || !b.efx) {
        return false;
    }
    // The values are read from the effect object, not from the slot, so they can be checked even
    // while `active` is false.
    const ALuint e = b.effect;
    info->active = b.eaxOn;
    alGetEffectf(e, AL_EAXREVERB_DENSITY, &info->density);
    alGetEffectf(e, AL_EAXREVERB_DIFFUSION, &info->diffusion);
    alGetEffectf(e, AL_EAXREVERB_GAIN, &info->gain);
    alGetEffectf(e, AL_EAXREVERB_GAINHF, &info->gainHF);
    alGetEffectf(e, AL_EAXREVERB_GAINLF, &info->gainLF);
    alGetEffectf(e, AL_EAXREVERB_DECAY_TIME, &info->decayTime);
    alGetEffectf(e, AL_EAXREVERB_DECAY_HFRATIO, &info->decayHFRatio);
    alGetEffectf(e, AL_EAXREVERB_DECAY_LFRATIO, &info->decayLFRatio);
    alGetEffectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, &info->reflectionsGain);
    alGetEffectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, &info->reflectionsDelay);
    alGetEffectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, info->reflectionsPan);
    alGetEffectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, &info->lateReverbGain);
    alGetEffectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, &info->lateReverbDelay);
    alGetEffectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, info->lateReverbPan);
    alGetEffectf(e, AL_EAXREVERB_ECHO_TIME, &info->echoTime);
    alGetEffectf(e, AL_EAXREVERB_ECHO_DEPTH, &info->echoDepth);
    alGetEffectf(e, AL_EAXREVERB_MODULATION_TIME, &info->modulationTime);
    alGetEffectf(e, AL_EAXREVERB_MODULATION_DEPTH, &info->modulationDepth);
    alGetEffectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, &info->airAbsorptionGainHF);
    alGetEffectf(e, AL_EAXREVERB_HFREFERENCE, &info->hfReference);
    alGetEffectf(e, AL_EAXREVERB_LFREFERENCE, &info->lfReference);
    alGetEffectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, &info->roomRolloffFactor);
    alGetEffecti(e, AL_EAXREVERB_DECAY_HFLIMIT, &info->decayHFLimit);
    return true;
}

// Counts the registered objects that hold a source; one whose source name is 0 adds nothing.
int DirectSoundLiveSources() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    int n = 0;
    for (DsBuffer* b : Al().buffers) {
        n += b->source() != 0 ? 1 : 0;
    }
    for (DsStreamBuffer* s : Al().streams) {
        n += s->source() != 0 ? 1 : 0;
    }
    return n;
}

// Each sample's buffer is counted once, and buffers that play a sample are skipped so that it is
// not counted again. One sample shared by three voices plus one buffer with its own data gives 2.
// The `streams` list is not walked, so segment buffers are not included.
int DirectSoundLiveAlBuffers() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    int n = 0;
    for (DsSample* s : Al().samples) {
        n += s->buffer() != 0 ? 1 : 0;
    }
    for (DsBuffer* b : Al().buffers) {
        n += (b->source() != 0 && b->sample() == nullptr && !b->isPrimary()) ? 1 : 0;
    }
    return n;
}

bool DirectSoundHrtfEnabled() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    // The HRTF query below belongs to an extension, so it is made only when the device is open and
    // has it.
    if (!Al().alive || !Al().hrtfExt) {
        return false;
    }
    ALCint enabled = 0;
    // Asks the device for its present state, which may differ from what was requested. The 1 is
    // the room in `enabled`, in integers.
    alcGetIntegerv(Al().device, ALC_HRTF_SOFT, 1, &enabled);
    return enabled == ALC_TRUE;
}

// Tells whether HRTF data exists, not whether it is in use: this can be true while
// DirectSoundHrtfEnabled is false.
bool DirectSoundHrtfAvailable() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!Al().alive || !Al().hrtfExt) {
        return false;
    }
    ALCint count = 0;
    alcGetIntegerv(Al().device, ALC_NUM_HRTF_SPECIFIERS_SOFT, 1, &count);
    return count > 0;
}
