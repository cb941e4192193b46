#pragma once
// Shared by the stream, music and speech tests: files made with the data tools'
// writers, and a fixture with the sound device on a loopback device, whose mix
// advances only when a test renders it, so that each played segment is a step the
// test takes. Waits are on conditions with generous time-outs, never on time.

#include "Headless.h"
#include "OggVorbisWriter.h"
#include "platform/com/Com.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "sound/StreamPlayer.h"
#include "sound/pc/SoundDevice.h"
#include "sound/pc/SoundStream.h"
#include "sound/pc/SpeechStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace streamtest {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kMixRate = 44100;

// Polls `done` until it holds; false after a minute (a hung worker, not a slow one).
template <class Condition> bool WaitUntil(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Interleaved 16-bit PCM: a sine per channel (channel c at hz x (c + 1)).
inline std::vector<int16_t> Sine(int channels, int rate, float seconds, float hz = 440.0f) {
    const size_t frames = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float v = 0.4f * std::sin(6.2831853f * hz * static_cast<float>(c + 1) * static_cast<float>(f) /
                                            static_cast<float>(rate));
            pcm[f * channels + c] = static_cast<int16_t>(v * 32767.0f);
        }
    }
    return pcm;
}

inline std::string Ogg(int channels, int rate, float seconds, float hz = 440.0f) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(oggvorbis::Encode(Sine(channels, rate, seconds, hz), channels, rate, 0.3f, &bytes, &error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

class StreamFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        m_OldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        CoInitialize(nullptr);
        DirectSoundUseLoopback(kMixRate);
        device = SoundDevice::GetInstance();
        ASSERT_TRUE(device->Open(nullptr));
        Sound::Init(16, 64);
        speech::Init();
        Music::Init();
        Music::SetVolume(Sound::kMaxVolume);
        Music::SetLooping(false);
        Music::SetTrackFinishedCallback(nullptr);
        speech::s_LineFinished = nullptr;
    }
    void TearDown() override {
        speech::Shutdown();
        Music::StopNow();
        speech::ClearQueue();
        SpeechBank::DeleteAll();
        MusicTrackList::DeleteAll();
        Sound::StopAllVoices();
        Sound::Shutdown();
        SampleArchive::DeleteAll();
        device->Close();
        DirectSoundUseLoopback(0);
        CoUninitialize();
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
    }

    void Write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }

    static void Render(int frames) {
        std::vector<float> mix(2 * static_cast<size_t>(frames));
        ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), frames));
    }
    // Mix frames of the loopback device that one segment of the stream lasts.
    static int SegmentFrames(SoundStream& s) {
        const uint32_t bytesPerFrame = 2u * static_cast<uint32_t>(s.GetChannels() > 0 ? s.GetChannels() : 2);
        const long rate = s.GetRate() > 0 ? s.GetRate() : kMixRate;
        return static_cast<int>(s.GetSegmentBytes() / bytesPerFrame * kMixRate / rate);
    }
    // Starts counting the stream's play from now: call once its buffer has started.
    void BeginPlay(SoundStream& s) {
        ASSERT_TRUE(WaitUntil([&] { return s.IsStarted(); })) << "the worker started the buffer";
        m_PlayedSegments = 0;
        m_Rendered = 0;
        m_Written = s.GetSegmentsWritten();
    }
    // Mixes until one more segment has been played, and waits until the worker has
    // written the segment after it (or the stream has ended).
    void PlaySegment(SoundStream& s) {
        ++m_PlayedSegments;
        const int upTo = m_PlayedSegments * SegmentFrames(s) + 64;
        Render(upTo - m_Rendered);
        m_Rendered = upTo;
        const uint64_t before = m_Written;
        ASSERT_TRUE(WaitUntil([&] { return s.GetSegmentsWritten() > before || !s.HasWorker(); }));
        m_Written = s.GetSegmentsWritten();
    }
    static DirectSoundSourceInfo Info(IUnknown* buffer) {
        DirectSoundSourceInfo info{};
        EXPECT_TRUE(DirectSoundGetSourceInfo(buffer, &info));
        return info;
    }
    static void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Sound::Update(kStep);
        }
    }
    // Steps until `done` holds: for commands that wait for a stream's old worker to end.
    template <class Condition> static bool StepUntil(Condition done) {
        return WaitUntil([&] {
            Step();
            return done();
        });
    }

    TempDir dir;
    SoundDevice* device = nullptr;

private:
    std::string m_OldCwd;
    int m_PlayedSegments = 0;
    int m_Rendered = 0;
    uint64_t m_Written = 0;
};

} // namespace streamtest
