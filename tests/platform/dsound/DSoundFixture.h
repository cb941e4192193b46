/*
 * Opens a sound device whose output is rendered on demand, so a test can play something and
 * measure the result without real time passing. A test usually goes from Sine to Sample to Buffer,
 * plays the buffer, calls Rms to move the mix on, and reads the source's state with Info. The
 * helper methods that create objects put them in `owned`, so a test must not release those itself.
 * TearDown releases them first, then the listener, primary buffer and device, and switches the
 * loopback off last.
 */
#pragma once
// The DirectSound stand-in's tests share this: a device on a loopback device (its mix
// advances only when a test renders it) with its primary buffer and listener, and
// helpers that make samples and buffers and read back what OpenAL holds.

#include "Headless.h"
#include "platform/com/Com.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dsoundtest {

constexpr int kRate = 44100;

// The pitch is worked out at kRate: 441 Hz gives a period of 100 frames, and the default amplitude
// peaks near 16383.
inline std::vector<int16_t> Sine(int frames, float hz, float amplitude = 0.5f) {
    std::vector<int16_t> pcm(frames);
    for (int i = 0; i < frames; ++i) {
        pcm[i] = static_cast<int16_t>(32767.0f * amplitude * std::sin(6.2831853f * hz * i / kRate));
    }
    return pcm;
}

inline WAVEFORMATEX Mono16(DWORD rate = kRate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.nAvgBytesPerSec = rate * 2;
    f.nBlockAlign = 2;
    f.wBitsPerSample = 16;
    return f;
}

class DSoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        DirectSoundRegisterClasses();
        // The loopback has to be chosen before Initialize, which is where the device is opened.
        DirectSoundUseLoopback(kRate);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                                   reinterpret_cast<void**>(&device)),
                  S_OK);
        ASSERT_EQ(device->Initialize(nullptr), DS_OK);
        DSBUFFERDESC primary{};
        primary.dwSize = sizeof(primary);
        primary.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        // The local description hides the member of the same name, hence `this->`.
        ASSERT_EQ(device->CreateSoundBuffer(&primary, &this->primary, nullptr), DS_OK);
        ASSERT_EQ(this->primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), S_OK);
    }
    void TearDown() override {
        for (IUnknown* object : owned) {
            object->Release();
        }
        // The null checks matter because TearDown also runs after an ASSERT has cut SetUp short,
        // and because a test may release these early and set them to null.
        if (listener) {
            listener->Release();
        }
        if (primary) {
            primary->Release();
        }
        if (device) {
            device->Release();
        }
        DirectSoundUseLoopback(0);
        CoUninitialize();
    }

    IDirectSoundSample* Sample(const std::vector<int16_t>& pcm, DWORD rate = kRate) {
        const WAVEFORMATEX format = Mono16(rate);
        IDirectSoundSample* sample = nullptr;
        // The size is in bytes, two for each 16-bit sample. EXPECT is used because a gtest ASSERT
        // needs a function that returns void.
        EXPECT_EQ(device->CreateSample(&format, pcm.data(), static_cast<DWORD>(pcm.size() * 2), &sample), DS_OK);
        owned.push_back(sample);
        return sample;
    }
    IDirectSoundBuffer* Buffer(IDirectSoundSample* sample, DWORD flags, DWORD rate = kRate) {
        WAVEFORMATEX format = Mono16(rate);
        DSBUFFERDESC d{};
        d.dwSize = sizeof(d);
        d.dwFlags = flags;
        d.lpwfxFormat = &format;
        d.lpSample = sample;
        // A buffer on a shared sample passes no size of its own; without a sample it gets 4096
        // bytes, which is 2048 mono frames.
        d.dwBufferBytes = sample ? 0 : 4096;
        d.guid3DAlgorithm = GUID_NULL;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &buffer, nullptr), DS_OK);
        owned.push_back(buffer);
        return buffer;
    }
    template <class T>
    T* Query(IUnknown* object, const IID& iid) {
        T* out = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&out)), S_OK);
        owned.push_back(out);
        return out;
    }
    // Root mean square of both channels over `frames` rendered frames.
    static float Rms(int frames) {
        // The mix is interleaved stereo, so two floats a frame. Rendering moves playback on, and
        // many tests call this just to let that much sound pass.
        std::vector<float> mix(2 * static_cast<size_t>(frames));
        EXPECT_TRUE(DirectSoundRenderLoopback(mix.data(), frames));
        double sum = 0.0;
        for (float v : mix) {
            sum += static_cast<double>(v) * v;
        }
        return static_cast<float>(std::sqrt(sum / mix.size()));
    }
    static DirectSoundSourceInfo Info(IUnknown* buffer) {
        DirectSoundSourceInfo info{};
        EXPECT_TRUE(DirectSoundGetSourceInfo(buffer, &info));
        return info;
    }

    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    // Holds one reference to each object, released in the order added, so a sample goes before a
    // buffer made on it.
    std::vector<IUnknown*> owned;
};

} // namespace dsoundtest
