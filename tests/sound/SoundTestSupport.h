#pragma once
// Shared by the sound tests: sample archives laid out byte by byte as the format
// gives them, and a fixture with the sound device on a loopback device (its mix
// advances only when a test renders it), the two voice pools, and a kind-3 bank of
// the test's own in a temporary working folder.

#include "Headless.h"
#include "core/ArcBank.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/SoundArcBank_c.h"
#include "sound/pc/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace soundtest {

constexpr float kStep = 1.0f / 60.0f;

// One 64-byte record at the format's offsets.
struct Record {
    std::string name;
    uint8_t priority = 50;
    uint8_t loop = 0;
    uint8_t restart = 0;
    uint32_t rate = 22050;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint16_t minDistance = 1;
    uint16_t maxDistance = 100;
    uint16_t userWord = 0;
};

inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + i] = static_cast<char>(v >> (8 * i));
    }
}
inline void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// The ".hdr" bytes; `count` < 0 writes the number of records.
inline std::string Header(const std::vector<Record>& records, uint32_t streamed = 0, int64_t count = -1) {
    std::string s(32 + 64 * records.size(), '\0');
    Put32(s, 8, count < 0 ? static_cast<uint32_t>(records.size()) : static_cast<uint32_t>(count));
    Put32(s, 12, streamed);
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        const size_t at = 32 + 64 * i;
        memcpy(&s[at], r.name.data(), std::min<size_t>(r.name.size(), 17));
        s[at + 17] = static_cast<char>(r.priority);
        s[at + 18] = static_cast<char>(r.loop);
        s[at + 19] = static_cast<char>(r.restart);
        Put32(s, at + 20, r.rate);
        Put32(s, at + 24, r.offset);
        Put32(s, at + 32, r.length);
        Put16(s, at + 36, r.minDistance);
        Put16(s, at + 38, r.maxDistance);
        Put16(s, at + 48, r.userWord);
    }
    return s;
}

// 16-bit mono PCM of a sine.
inline std::string Pcm(int frames, float hz = 441.0f, int rate = 22050, float amplitude = 0.5f) {
    std::string s(2 * static_cast<size_t>(frames), '\0');
    for (int i = 0; i < frames; ++i) {
        const int16_t v = static_cast<int16_t>(32767.0f * amplitude * std::sin(6.2831853f * hz * i / rate));
        Put16(s, 2 * static_cast<size_t>(i), static_cast<uint16_t>(v));
    }
    return s;
}

class SoundFixture : public ::testing::Test {
protected:
    // The hardware 3D buffer count the device reports (-1: its own).
    explicit SoundFixture(int hardware3d = -1) : m_Hardware3d(hardware3d) {}

    void SetUp() override {
        char cwd[4096];
        m_OldCwd = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        CoInitialize(nullptr);
        DirectSoundUseLoopback(44100);
        DirectSoundSetHardware3dBuffers(m_Hardware3d);
        device = SoundDevice::GetInstance();
        ASSERT_TRUE(device->Open(nullptr));
        Sound::Init(16, 64);
        bank = T_ARCBANK::CreateSubBankKind3("test sounds");
        ASSERT_NE(bank, nullptr);
        bank->SetReleaseAtOnce(true);
        ASSERT_TRUE(bank->Allocate(32, 16384, 0));
    }
    void TearDown() override {
        Sound::StopAllVoices();
        Sound::Shutdown();
        SampleArchive::DeleteAll();
        T_ARCBANK::Release(&bank);
        device->Close();
        DirectSoundSetHardware3dBuffers(-1);
        DirectSoundUseLoopback(0);
        CoUninitialize();
        EXPECT_EQ(chdir(m_OldCwd.c_str()), 0);
    }

    void Write(const std::string& name, const std::vector<Record>& records, const std::string& raw) {
        dir.write(name + ".hdr", Header(records));
        dir.write(name + ".raw", raw);
    }
    // Streams the archive into the bank and updates until it is ready or failed.
    SampleArchive* Load(const std::string& name) {
        SampleArchive* a = SoundArcBank_c::StreamArchive(bank, name.c_str(), 0, -1);
        for (int i = 0; a && i < 50 && a->GetState() != SoundArchive::STATE_READY &&
                        a->GetState() != SoundArchive::STATE_FAILED;
             ++i) {
            SampleArchive::UpdateAll(kStep);
        }
        return a;
    }
    static void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Sound::Update(kStep);
        }
    }
    static void Render(int frames) {
        std::vector<float> mix(2 * static_cast<size_t>(frames));
        EXPECT_TRUE(DirectSoundRenderLoopback(mix.data(), frames));
    }
    static DirectSoundSourceInfo Info(IUnknown* buffer) {
        DirectSoundSourceInfo info{};
        EXPECT_TRUE(DirectSoundGetSourceInfo(buffer, &info));
        return info;
    }
    // The gain OpenAL holds for an attenuation in hundredths of a decibel.
    static float Gain(int32_t attenuation) { return std::pow(10.0f, attenuation / 2000.0f); }

    TempDir dir;
    SoundDevice* device = nullptr;
    T_ARCBANK* bank = nullptr;

private:
    int m_Hardware3d;
    std::string m_OldCwd;
};

} // namespace soundtest
