// The DirectSound stand-in over OpenAL Soft, on a loopback device whose mix advances
// only when the test renders it: the device and its classes, buffers and shared
// samples, volume and frequency, the coordinate change, the distance law, deferred
// settings, play and stop, and the EAX property sets over EFX.
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/dsound/DsCoordinates.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/eax.h"
#include "sound/pc/EaxPresets.h"
#include "DSoundFixture.h"
#include "Headless.h"

#include <AL/efx-presets.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace d_sound_test {

using namespace dsoundtest;

// The conversion flips the sign of z and leaves x and y alone, so {-3, 2, -5} becomes {-3, 2, 5}
// and a second flip restores it. Exact comparison works because no rounding is involved, and a
// negative zero still equals zero.
TEST(DsCoordinates, DirectSoundsForwardIsOpenALsMinusZ) {
    struct Case {
        float in[3];
        float out[3];
    } cases[] = {{{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 0}}, {{-3, 2, -5}, {-3, 2, 5}}};
    for (const Case& c : cases) {
        const DsAlVector v = DsToAl(c.in[0], c.in[1], c.in[2]);
        EXPECT_EQ(v.x, c.out[0]);
        EXPECT_EQ(v.y, c.out[1]);
        EXPECT_EQ(v.z, c.out[2]);
        const DsAlVector back = AlToDs(v.x, v.y, v.z);
        EXPECT_EQ(back.z, c.in[2]);
    }
}

// The fixture's device is already initialized, so a second object can be created but not opened.
// It then stays uninitialized, which is why its CreateSoundBuffer fails with a different error
// from its Initialize.
TEST_F(DSoundFixture, DeviceClassesCapsAndOneDeviceAtATime) {
    // The EAX unified class gives the same device.
    IDirectSound8* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_EAXDirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    EXPECT_EQ(other->Initialize(nullptr), DSERR_ALLOCATED) << "one device at a time";
    DSBUFFERDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* none = nullptr;
    EXPECT_EQ(other->CreateSoundBuffer(&d, &none, nullptr), DSERR_UNINITIALIZED);
    other->Release();

    DSCAPS caps{};
    // DirectSound structures carry their own size, which the caller fills in before the call.
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(device->GetCaps(&caps), DS_OK);
    EXPECT_GE(caps.dwMaxHw3DAllBuffers, 64u) << "the device's mono sources";
    DirectSoundSetHardware3dBuffers(40);
    ASSERT_EQ(device->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMaxHw3DAllBuffers, 40u);
    // The override lives outside the device, so it is taken off here to keep the count of 40 from
    // reaching later tests.
    DirectSoundSetHardware3dBuffers(-1);

    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    // The primary buffer is one object.
    IDirectSoundBuffer* again = nullptr;
    // The description is reused with the same flags the fixture gave its primary buffer. The call
    // returns another reference to that object, so `again` is released while the fixture's own
    // reference stays valid.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    ASSERT_EQ(device->CreateSoundBuffer(&d, &again, nullptr), DS_OK);
    EXPECT_EQ(again, primary);
    again->Release();
}

// This does without the fixture, whose SetUp asserts that Initialize succeeds.
TEST(DSoundOpen, AFailedOpenIsReported) {
    CoInitialize(nullptr);
    DirectSoundRegisterClasses();
    IDirectSound8* device = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                               reinterpret_cast<void**>(&device)),
              S_OK);
    // Set after the object exists and before Initialize: creating the object opens nothing, so the
    // failure shows up in Initialize. The object survives it and answers later calls as
    // uninitialized until it is released.
    DirectSoundFailNextOpen(true);
    EXPECT_EQ(device->Initialize(nullptr), DSERR_NODRIVER);
    DSCAPS caps{};
    EXPECT_EQ(device->GetCaps(&caps), DSERR_UNINITIALIZED);
    device->Release();
    CoUninitialize();
}

// Gain is 10 to the power volume / 2000, so -2000 gives 0.1 and -600 gives 0.501187. The lowest
// volume, -10000, is expected to be complete silence. Pitch is the frequency divided by the 22050
// Hz the buffer was made with, so 44100 gives 2 and 11025 gives 0.5.
TEST_F(DSoundFixture, VolumeIsGainInHundredthsOfDecibelsAndFrequencyIsPitch) {
    IDirectSoundBuffer* b = Buffer(Sample(Sine(2205, 441)), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY, 22050);
    struct {
        LONG volume;
        HRESULT result;
        float gain;
    } volumes[] = {{0, DS_OK, 1.0f},         {-2000, DS_OK, 0.1f},        {-600, DS_OK, 0.501187f},
                   {-10000, DS_OK, 0.0f},    {1, DSERR_INVALIDPARAM, 0.0f}, {-10001, DSERR_INVALIDPARAM, 0.0f}};
    // The values just outside the range, 1 and -10001, must be refused. Their gain column is a
    // filler and is not compared.
    for (const auto& v : volumes) {
        EXPECT_EQ(b->SetVolume(v.volume), v.result) << v.volume;
        if (v.result == DS_OK) {
            EXPECT_NEAR(Info(b).gain, v.gain, 1e-5f) << v.volume;
        }
    }
    // Frequency 0 means the buffer's original rate, hence pitch 1. The lower limit is tested from
    // both sides: 99 is refused and 100 is accepted.
    struct {
        DWORD hz;
        HRESULT result;
        float pitch;
    } frequencies[] = {{44100, DS_OK, 2.0f},  {11025, DS_OK, 0.5f},  {0, DS_OK, 1.0f},
                       {99, DSERR_INVALIDPARAM, 0}, {200001, DSERR_INVALIDPARAM, 0}, {100, DS_OK, 100.0f / 22050}};
    for (const auto& f : frequencies) {
        EXPECT_EQ(b->SetFrequency(f.hz), f.result) << f.hz;
        if (f.result == DS_OK) {
            EXPECT_NEAR(Info(b).pitch, f.pitch, 1e-6f) << f.hz;
        }
    }
    // Controls the buffer was not made with are refused.
    IDirectSoundBuffer* plain = Buffer(Sample(Sine(100, 441)), 0);
    // Both values are in range, so the refusal can come only from the missing control flags.
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
}

// Two buffers on one sample must cost one OpenAL buffer and two sources. The exact counts also
// show that the fixture's primary buffer takes neither.
TEST_F(DSoundFixture, VoicesOfOneSampleShareOneOpenALBuffer) {
    const std::vector<int16_t> pcm = Sine(1000, 441);
    IDirectSoundSample* sample = Sample(pcm);
    IDirectSoundBuffer* a = Buffer(sample, DSBCAPS_CTRLVOLUME);
    IDirectSoundBuffer* b = Buffer(sample, DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(DirectSoundLiveAlBuffers(), 1);
    EXPECT_EQ(DirectSoundLiveSources(), 2);
    EXPECT_TRUE(Info(a).sharedSample);
    // 1000 frames of 16-bit mono are 2000 bytes, and both voices report the full size although
    // they share the data.
    EXPECT_EQ(Info(a).bufferBytes, 2000);
    EXPECT_EQ(Info(b).bufferBytes, 2000);
    void* part = nullptr;
    DWORD bytes = 0;
    EXPECT_EQ(a->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DSERR_INVALIDCALL)
        << "a shared sample is not written through a buffer";
    // A plain buffer is relative to the listener at its position; a 3D one is placed
    // in the world with the default distances.
    EXPECT_TRUE(Info(a).relative);
    // With a rolloff of 0, distance does not lower the level of a plain buffer.
    EXPECT_EQ(Info(a).rolloff, 0.0f);
    EXPECT_FALSE(Info(b).relative);
    EXPECT_EQ(Info(b).rolloff, 1.0f);
    EXPECT_EQ(Info(b).referenceDistance, 1.0f);
    // An odd byte count loses its last byte; fewer than two bytes are refused.
    const WAVEFORMATEX format = Mono16();
    IDirectSoundSample* odd = nullptr;
    // Seven bytes hold three whole 16-bit samples, so six bytes are kept.
    ASSERT_EQ(device->CreateSample(&format, pcm.data(), 7, &odd), DS_OK);
    EXPECT_EQ(odd->GetByteLength(), 6u);
    odd->Release();
    EXPECT_EQ(device->CreateSample(&format, pcm.data(), 1, &odd), DSERR_INVALIDPARAM);
}

// Positions are in bytes and the sample runs at the device's rate, so rendering 1000 frames moves
// the position by 2000. The tolerance of 64 bytes allows 32 frames either way. Each expected
// position is built on the last one measured, so small offsets do not add up.
TEST_F(DSoundFixture, StopKeepsThePositionAndPlayOnAPlayingBufferDoesNotRewind) {
    IDirectSoundBuffer* b = Buffer(Sample(Sine(4410, 441)), DSBCAPS_CTRLVOLUME);
    DWORD status = 0;
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    b->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    Rms(1000);
    const int after1000 = Info(b).byteOffset;
    EXPECT_NEAR(after1000, 2000, 64);
    // A rewind here would leave the position near 1000 after the next 500 frames instead of near
    // 3000.
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK); // no rewind
    Rms(500);
    EXPECT_NEAR(Info(b).byteOffset, after1000 + 1000, 64);
    b->Stop();
    b->GetStatus(&status);
    EXPECT_FALSE(status & DSBSTATUS_PLAYING);
    const int stoppedAt = Info(b).byteOffset;
    // Time has to pass while the buffer is stopped, or an unchanged position would prove nothing.
    Rms(1000);
    EXPECT_EQ(Info(b).byteOffset, stoppedAt) << "a stopped buffer keeps its place";
    b->Play(0, 0, 0);
    Rms(500);
    EXPECT_NEAR(Info(b).byteOffset, stoppedAt + 1000, 64) << "and carries on from it";
    // The buffer is playing at this point, so this also checks that a seek works without stopping
    // first.
    EXPECT_EQ(b->SetCurrentPosition(0), DS_OK);
    EXPECT_LT(Info(b).byteOffset, 64);
    // Played to its end a one-shot stops; Play starts it from the beginning again.
    Rms(5000);
    b->GetStatus(&status);
    EXPECT_FALSE(status & DSBSTATUS_PLAYING);
    b->Play(0, 0, DSBPLAY_LOOPING);
    b->GetStatus(&status);
    EXPECT_EQ(status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // 9000 frames are more than two rounds of the 4410-frame sample. A one-shot would have stopped
    // long before.
    Rms(9000);
    b->GetStatus(&status);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING) << "a loop goes on";
    // The status flag alone could be set on a silent source, so the loop must also be heard.
    EXPECT_GT(Rms(1000), 0.05f);
}

// With no sample given, the fixture makes a buffer of 4096 bytes. The data goes in through the
// pointer from Lock and is handed over by Unlock, after which OpenAL's buffer has its full size.
TEST_F(DSoundFixture, ABufferWithDataOfItsOwnIsFilledThroughLock) {
    IDirectSoundBuffer* b = Buffer(nullptr, DSBCAPS_CTRLVOLUME);
    void* part = nullptr;
    DWORD bytes = 0;
    ASSERT_EQ(b->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(bytes, 4096u);
    const std::vector<int16_t> pcm = Sine(2048, 441);
    // The 2048 samples of 2 bytes match the 4096 bytes asserted above, so the copy fits both
    // sides.
    memcpy(part, pcm.data(), bytes);
    ASSERT_EQ(b->Unlock(part, bytes, nullptr, 0), DS_OK);
    EXPECT_EQ(Info(b).bufferBytes, 4096);
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_GT(Rms(1024), 0.05f);
    // Lock still succeeds on a playing buffer; it is Unlock that refuses, so a caller has to check
    // the result of both.
    ASSERT_EQ(b->Lock(0, 0, &part, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(b->Unlock(part, bytes, nullptr, 0), DSERR_INVALIDCALL) << "not while it plays";
}

// The first half checks the values handed to OpenAL, with z negated for position, velocity and the
// listener's orientation. The second half checks the level actually heard at four distances.
TEST_F(DSoundFixture, PositionsCrossIntoOpenALsAxesAndDistanceFollowsTheInverseClampedLaw) {
    IDirectSoundBuffer* b = Buffer(Sample(Sine(4410, 441)), DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    IDirectSound3DBuffer* b3 = Query<IDirectSound3DBuffer>(b, IID_IDirectSound3DBuffer);
    ASSERT_EQ(b3->SetMinDistance(1.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetMaxDistance(100.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetPosition(1.0f, 2.0f, 3.0f, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(b3->SetVelocity(4.0f, 5.0f, 6.0f, DS3D_IMMEDIATE), DS_OK);
    DirectSoundSourceInfo info = Info(b);
    EXPECT_EQ(info.position[2], -3.0f);
    EXPECT_EQ(info.position[0], 1.0f);
    EXPECT_EQ(info.velocity[2], -6.0f);
    EXPECT_EQ(info.maxDistance, 100.0f);
    // A value that is not a number must be stopped here, before it reaches the source.
    EXPECT_EQ(b3->SetPosition(NAN, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);

    ASSERT_EQ(listener->SetPosition(0, 0, 0, DS3D_IMMEDIATE), DS_OK);
    // The six numbers are the front vector (0, 0, 1) followed by the top vector (0, 1, 0).
    ASSERT_EQ(listener->SetOrientation(0, 0, 1, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
    DirectSoundListenerInfo l{};
    ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
    EXPECT_EQ(l.at[2], -1.0f) << "DirectSound's forward is OpenAL's -z";
    EXPECT_EQ(l.up[1], 1.0f);

    b->Play(0, 0, DSBPLAY_LOOPING);
    // Straight ahead, gain = min / (min + (d - min)), held at the maximum distance.
    auto levelAt = [&](float d) {
        // The source moves along the listener's forward axis, so its direction stays the same and
        // the level changes with distance alone.
        b3->SetPosition(0.0f, 0.0f, d, DS3D_IMMEDIATE);
        Rms(2048); // let the gain settle
        return Rms(4410);
    };
    const float at2 = levelAt(2.0f);
    const float at4 = levelAt(4.0f);
    const float at100 = levelAt(100.0f);
    const float at200 = levelAt(200.0f);
    // With a minimum distance of 1 the gain is 1 / d: 0.5 at 2, 0.25 at 4 and 0.01 at 100. That
    // gives ratios of 2 and 50. At 200 the distance is held at 100, so the ratio is 1. Comparing
    // ratios keeps the tone's own level out of the test.
    EXPECT_NEAR(at2 / at4, 2.0f, 0.05f);
    EXPECT_NEAR(at2 / at100, 50.0f, 1.5f);
    EXPECT_NEAR(at100 / at200, 1.0f, 0.02f) << "beyond the maximum distance the level stays";
}

// A deferred position must change neither the level heard nor the committed state until
// CommitDeferredSettings. The test measures the level at distance 1, defers a move to 50, measures
// again, then commits and measures a third time.
TEST_F(DSoundFixture, DeferredSettingsWaitForTheCommit) {
    IDirectSoundBuffer* b = Buffer(Sample(Sine(4410, 441)), DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    IDirectSound3DBuffer* b3 = Query<IDirectSound3DBuffer>(b, IID_IDirectSound3DBuffer);
    b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE);
    b->Play(0, 0, DSBPLAY_LOOPING);
    Rms(2048);
    const float near = Rms(4410);
    ASSERT_EQ(b3->SetPosition(0, 0, 50, DS3D_DEFERRED), DS_OK);
    DirectSoundListenerInfo l{};
    ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
    EXPECT_TRUE(l.deferring);
    // The same settling time is allowed as after a real move, so a change that slipped through
    // early would show in the next measurement.
    Rms(2048);
    EXPECT_NEAR(Rms(4410) / near, 1.0f, 0.02f) << "not heard before the commit";
    ASSERT_EQ(listener->CommitDeferredSettings(), DS_OK);
    ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
    EXPECT_FALSE(l.deferring);
    Rms(2048);
    // Distance 1 has gain 1 and distance 50 has gain 1/50, so the level must fall by a factor of
    // 50.
    EXPECT_NEAR(near / Rms(4410), 50.0f, 1.5f);
    // Listener factors: Doppler is global, the rolloff reaches every 3D source.
    listener->SetDopplerFactor(2.0f, DS3D_DEFERRED);
    listener->SetRolloffFactor(0.5f, DS3D_DEFERRED);
    listener->SetDistanceFactor(0.5f, DS3D_DEFERRED);
    listener->CommitDeferredSettings();
    ASSERT_TRUE(DirectSoundGetListenerInfo(&l));
    EXPECT_EQ(l.dopplerFactor, 2.0f);
    // The distance factor is metres per unit. At 0.5 a metre is two units, so OpenAL's 343.3
    // metres per second becomes 343.3 / 0.5 = 686.6 units per second.
    EXPECT_NEAR(l.speedOfSound, 686.6f, 1e-3f);
    EXPECT_EQ(Info(b).rolloff, 0.5f);
}

// The buffer is left looping, so the device goes away while a source is in use. The source must be
// freed then, and later calls on the buffer must return an error.
TEST_F(DSoundFixture, ReleasingTheDeviceLeavesItsBuffersSafelyDead) {
    IDirectSoundBuffer* b = Buffer(Sample(Sine(441, 441)), DSBCAPS_CTRLVOLUME);
    b->Play(0, 0, DSBPLAY_LOOPING);
    listener->Release();
    // Set to null so TearDown does not release it a second time; the same goes for the two below.
    listener = nullptr;
    primary->Release();
    primary = nullptr;
    device->Release();
    device = nullptr;
    EXPECT_EQ(DirectSoundLiveSources(), 0);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_NODRIVER);
    // Starts at 1 so that the 0 below proves GetStatus clears it even when it fails.
    DWORD status = 1;
    EXPECT_EQ(b->GetStatus(&status), DSERR_NODRIVER);
    EXPECT_EQ(status, 0u);
    // The buffer and the sample are released by TearDown without the device.
}

// EAX is open for as long as a property set interface is held. The test follows that through:
// support queries, a preset compared field by field, a refused value, and the reverb heard before
// and after the last interface is released.
TEST_F(DSoundFixture, EaxPropertySetsOpenTheReverbForThe3dSources) {
    ASSERT_TRUE(DirectSoundHasEfx());
    IDirectSoundBuffer* voice = Buffer(Sample(Sine(2205, 441)), DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME);
    EXPECT_FALSE(Info(voice).eaxSend);
    // This buffer is never played; it serves to obtain the property set interface.
    IDirectSoundBuffer* probe = Buffer(Sample(Sine(32, 441)), DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE);
    IKsPropertySet* set = nullptr;
    // Queried directly, not through the fixture's Query, because the test has to release the
    // interface itself partway through to close EAX.
    ASSERT_EQ(probe->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
    const struct {
        const GUID* set;
        ULONG id;
    } supported[] = {{&EAXPROPERTYID_EAX40_Context, EAXCONTEXT_ALLPARAMETERS},
                     {&EAXPROPERTYID_EAX40_FXSlot0, EAXFXSLOT_ALLPARAMETERS},
                     {&EAXPROPERTYID_EAX40_FXSlot1, EAXFXSLOT_ALLPARAMETERS},
                     {&EAXPROPERTYID_EAX40_FXSlot2, EAXFXSLOT_ALLPARAMETERS},
                     {&EAXPROPERTYID_EAX40_FXSlot3, EAXFXSLOT_ALLPARAMETERS},
                     {&EAXPROPERTYID_EAX40_Source, EAXSOURCE_ALLPARAMETERS}};
    for (const auto& s : supported) {
        ULONG support = 0;
        EXPECT_EQ(set->QuerySupport(*s.set, s.id, &support), S_OK);
        EXPECT_EQ(support, KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET);
    }
    ULONG support = 0;
    EXPECT_NE(set->QuerySupport(EAXPROPERTYID_EAX40_Source, 99, &support), S_OK);
    // The voice was made before the property set was obtained, so opening EAX must also reach
    // sources that already exist.
    EXPECT_TRUE(Info(voice).eaxSend) << "open while a property set is held";

    // The game's preset 0 arrives in OpenAL as the system's generic preset.
    EAXREVERBPROPERTIES generic = g_EaxPresets[0];
    ASSERT_EQ(set->Set(EAXPROPERTYID_EAX40_FXSlot0, EAXREVERB_ALLPARAMETERS, nullptr, 0, &generic, sizeof(generic)),
              S_OK);
    DirectSoundReverbInfo r{};
    ASSERT_TRUE(DirectSoundGetReverbInfo(&r));
    EXPECT_TRUE(r.active);
    const EFXEAXREVERBPROPERTIES want = EFX_REVERB_PRESET_GENERIC;
    // Both arrays list the fields in the same order, and the index in a failure message counts
    // into either of them. A field added to one must go at the same place in the other.
    const float got[] = {r.density, r.diffusion, r.gain, r.gainHF, r.gainLF, r.decayTime, r.decayHFRatio,
                         r.decayLFRatio, r.reflectionsGain, r.reflectionsDelay, r.lateReverbGain, r.lateReverbDelay,
                         r.echoTime, r.echoDepth, r.modulationTime, r.modulationDepth, r.airAbsorptionGainHF,
                         r.hfReference, r.lfReference, r.roomRolloffFactor};
    const float expected[] = {want.flDensity, want.flDiffusion, want.flGain, want.flGainHF, want.flGainLF,
                              want.flDecayTime, want.flDecayHFRatio, want.flDecayLFRatio, want.flReflectionsGain,
                              want.flReflectionsDelay, want.flLateReverbGain, want.flLateReverbDelay, want.flEchoTime,
                              want.flEchoDepth, want.flModulationTime, want.flModulationDepth,
                              want.flAirAbsorptionGainHF, want.flHFReference, want.flLFReference,
                              want.flRoomRolloffFactor};
    for (size_t i = 0; i < sizeof(got) / sizeof(got[0]); ++i) {
        // The tolerance is 1e-4 for values up to 1 and grows with larger ones, so an expected 5000
        // may be off by 0.5. EAX levels are in hundredths of a decibel and OpenAL's gains are
        // linear, so the conversion rounds.
        EXPECT_NEAR(got[i], expected[i], 1e-4f * std::fmax(1.0f, std::fabs(expected[i]))) << "field " << i;
    }
    EXPECT_EQ(r.decayHFLimit, want.iDecayHFLimit);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.reflectionsPan[i], want.flReflectionsPan[i]);
        EXPECT_EQ(r.lateReverbPan[i], want.flLateReverbPan[i]);
    }

    // An out-of-range value is refused; the context reports why.
    EAXREVERBPROPERTIES bad = generic;
    // The longest decay time allowed is 20 seconds. The other fields keep their valid values, so
    // this one alone causes the refusal.
    bad.flDecayTime = 25.0f;
    EXPECT_NE(set->Set(EAXPROPERTYID_EAX40_FXSlot0, EAXREVERB_ALLPARAMETERS, nullptr, 0, &bad, sizeof(bad)), S_OK);
    int32_t error = 0;
    ULONG returned = 0;
    // The error is read from the context although the failing call went to an effect slot.
    ASSERT_EQ(set->Get(EAXPROPERTYID_EAX40_Context, EAXCONTEXT_LASTERROR, nullptr, 0, &error, 4, &returned), S_OK);
    EXPECT_EQ(error, EAXERR_INVALID_VALUE);

    // A one-shot burst leaves a reverb tail while EAX is open, and silence when not.
    IDirectSound3DBuffer* v3 = Query<IDirectSound3DBuffer>(voice, IID_IDirectSound3DBuffer);
    v3->SetPosition(0, 0, 1, DS3D_IMMEDIATE);
    // Plays the 2205-frame burst once from its start. The first render covers the burst and 2717
    // frames after it, so the second measures what is left when the source itself is silent.
    auto tailAfterBurst = [&] {
        voice->SetCurrentPosition(0);
        voice->Play(0, 0, 0);
        Rms(2205 * 2 + 512); // the burst and a little more
        return Rms(4410);
    };
    // Must be measured before the interface is released, since that release turns the reverb off.
    const float withReverb = tailAfterBurst();
    set->Release();
    EXPECT_FALSE(Info(voice).eaxSend) << "closed with the last property set";
    ASSERT_TRUE(DirectSoundGetReverbInfo(&r));
    EXPECT_FALSE(r.active);
    // Two seconds of mix; without them the first burst's tail could be counted in the dry
    // measurement.
    Rms(kRate * 2); // let the old tail die away
    const float dry = tailAfterBurst();
    // The lower bound shows there was a real tail, so the comparison below is not made between two
    // traces of noise.
    EXPECT_GT(withReverb, 1e-3f);
    EXPECT_LT(dry, withReverb / 100.0f);
}

// EFX has to be disabled before Initialize, and the fixture's SetUp would already have opened the
// device, so this test does its own setup and cleanup.
TEST(DSoundNoEfx, WithoutEfxNoPropertyIsSupported) {
    CoInitialize(nullptr);
    DirectSoundRegisterClasses();
    DirectSoundUseLoopback(kRate);
    DirectSoundDisableEfx(true);
    IDirectSound8* device = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                               reinterpret_cast<void**>(&device)),
              S_OK);
    ASSERT_EQ(device->Initialize(nullptr), DS_OK);
    EXPECT_FALSE(DirectSoundHasEfx());
    WAVEFORMATEX format = Mono16(22050);
    DSBUFFERDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE;
    // The buffer has 64 bytes of its own and no sample; it is there just to be asked for the
    // interface, which it still gives without EFX.
    d.dwBufferBytes = 64;
    d.lpwfxFormat = &format;
    IDirectSoundBuffer* probe = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&d, &probe, nullptr), DS_OK);
    IKsPropertySet* set = nullptr;
    ASSERT_EQ(probe->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)), S_OK);
    // Starts at a value other than zero to show that the failed query clears it.
    ULONG support = 7;
    EXPECT_NE(set->QuerySupport(EAXPROPERTYID_EAX40_Context, EAXCONTEXT_ALLPARAMETERS, &support), S_OK);
    EXPECT_EQ(support, 0u);
    set->Release();
    probe->Release();
    device->Release();
    // Both switches outlast the device, so they are put back for the tests that follow.
    DirectSoundDisableEfx(false);
    DirectSoundUseLoopback(0);
    CoUninitialize();
}

// HRTF mixing belongs to the whole device, so creating one buffer changes it for the others. The
// four steps depend on their order: each checks the state left by the one before, and the switch
// to off in the third is what lets the last show that the light algorithm turns it on.
TEST_F(DSoundFixture, TheHrtfAlgorithmsSwitchTheDevicesHrtfMixing) {
    if (!DirectSoundHrtfAvailable()) {
        GTEST_SKIP() << "OpenAL has no HRTF data here";
    }
    IDirectSoundSample* sample = Sample(Sine(441, 441));
    // The fixture's Buffer passes GUID_NULL, so this version takes the algorithm as a parameter.
    // The buffers go into `owned` for TearDown.
    auto make = [&](const GUID& algorithm) {
        WAVEFORMATEX format = Mono16();
        DSBUFFERDESC d{};
        d.dwSize = sizeof(d);
        d.dwFlags = DSBCAPS_CTRL3D;
        d.lpwfxFormat = &format;
        d.lpSample = sample;
        d.guid3DAlgorithm = algorithm;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &buffer, nullptr), DS_OK);
        owned.push_back(buffer);
    };
    make(DS3DALG_HRTF_FULL);
    EXPECT_TRUE(DirectSoundHrtfEnabled());
    make(GUID_NULL); // the probe's kind: leaves it as it is
    EXPECT_TRUE(DirectSoundHrtfEnabled());
    make(DS3DALG_NO_VIRTUALIZATION);
    EXPECT_FALSE(DirectSoundHrtfEnabled());
    make(DS3DALG_HRTF_LIGHT);
    EXPECT_TRUE(DirectSoundHrtfEnabled());
}

} // namespace d_sound_test
