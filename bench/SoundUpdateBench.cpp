// One Sound::Update with all 16 plain and 64 positional voices playing and moving
// (their handles' Play, position and velocity calls included), beside OpenAL Soft's
// own mix of that step: 1/60 s rendered on the same loopback device in the same run.
// Goal: the update takes at most half of the mix.
#include "SampleArcWriter.h"
#include "core/ArcBank.h"
#include "platform/com/Com.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Sound3d.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundListener.h"
#include "sound/pc/SoundDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
// 44100 / 60 divides exactly, giving 735 frames, so one rendered step lasts as long as kStep.
constexpr int kStepFrames = kRate / 60;
constexpr float kStep = 1.0f / 60.0f;

// Shared by both benchmarks, so they measure the same voices. ready stays false unless the whole
// set-up succeeds.
struct Scene {
    bool ready = false;
    Sound plain[16];
    Sound3d placed[64];
    SoundListener* listener = nullptr;
    float time = 0.0f;
};
Scene* g_Scene = nullptr;

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Scene* SetUp() {
    // Set-up is tried once. After a failure the scene exists but is not ready, so later callers
    // get null at once instead of a second attempt.
    if (g_Scene != nullptr) {
        return g_Scene->ready ? g_Scene : nullptr;
    }
    g_Scene = new Scene;
    // The final 0 keeps a value already in the environment. This has to come before the device is
    // opened to have an effect.
    setenv("ALSOFT_DRIVERS", "null", 0);
    char pattern[] = "/tmp/gravonne-bench-snd-XXXXXX";
    // The archive is written and later opened by relative name, so the working directory moves to
    // the new folder first.
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        return nullptr;
    }
    // Eight looping samples of one second at 22050 Hz.
    samplearc::Archive archive;
    for (int i = 0; i < 8; ++i) {
        samplearc::Sample s;
        s.name = "loop" + std::to_string(i);
        s.loop = 1;
        s.priority = 50;
        s.minDistance = 2;
        s.maxDistance = 1000;
        s.pcm = samplearc::Tone(22050, 200.0f + 50.0f * i, 1.0f, 0.3f);
        archive.samples.push_back(s);
    }
    std::vector<uint8_t> header, raw;
    std::string error;
    if (!samplearc::Build(archive, &header, &raw, &error) || !Write("bench.hdr", header) || !Write("bench.raw", raw)) {
        return nullptr;
    }
    CoInitialize(nullptr);
    // Chosen before Open so that the device is a loopback one, which mixes when
    // DirectSoundRenderLoopback asks for frames.
    DirectSoundUseLoopback(kRate);
    if (!SoundDevice::GetInstance()->Open(nullptr)) {
        return nullptr;
    }
    // The voice counts match the sizes of Scene::plain and Scene::placed, so there is a voice for
    // each sound.
    Sound::Init(16, 64);
    T_ARCBANK* bank = T_ARCBANK::CreateSubBankKind3("bench");
    bank->Allocate(64, 16384, 0);
    SampleArchive* samples = SoundArcBank_c::StreamArchive(bank, "bench", 0, -1);
    // The archive is loaded over several updates, so it is given ten of them; the check after the
    // loop decides whether that was enough.
    for (int i = 0; samples && i < 10; ++i) {
        SampleArchive::UpdateAll(kStep);
    }
    if (!samples || !samples->IsLoaded()) {
        return nullptr;
    }
    g_Scene->listener = Sound::AllocListener();
    for (int i = 0; i < 16; ++i) {
        // Sixteen sounds over eight samples: each sample is used by two plain sounds, and by eight
        // of the positional ones below.
        g_Scene->plain[i].SetSampleByIndex(samples, i % 8);
    }
    for (int i = 0; i < 64; ++i) {
        g_Scene->placed[i].SetSampleByIndex(samples, i % 8);
    }
    g_Scene->ready = true;
    return g_Scene;
}

// The game's step: every owner keeps its loop alive and moves it; then the update.
void GameStep(Scene& s) {
    s.time += kStep;
    s.listener->SetPosition(Vec3{std::sin(s.time) * 5.0f, 0.0f, s.time});
    for (Sound& p : s.plain) {
        // A sound that gets no slot is passed over for this step and asks again in the next.
        if (p.AcquireSlot()) {
            p.SetVolume(12000);
            p.Play();
        }
    }
    for (int i = 0; i < 64; ++i) {
        Sound3d& p = s.placed[i];
        if (p.AcquireSlot()) {
            // Sounds sit 0.1 radians apart, so the 64 cover about one full turn of a circle of
            // radius 20, whose centre moves along z with the listener.
            const float angle = s.time + 0.1f * static_cast<float>(i);
            p.SetPosition(Vec3{20.0f * std::cos(angle), 1.0f, s.time + 20.0f * std::sin(angle)});
            // The time derivative of the position above: the angle grows by 1 radian a second, and
            // the extra 1.0 in z is the drift of the centre.
            p.SetVelocity(Vec3{-20.0f * std::sin(angle), 0.0f, 1.0f + 20.0f * std::cos(angle)});
            p.SetVolume(14000);
            p.Play();
        }
    }
    // Comes last, so that it works on the positions, volumes and Play calls of this same step.
    Sound::Update(kStep);
}

void BM_SoundUpdate(benchmark::State& state) {
    Scene* s = SetUp();
    if (s == nullptr) {
        state.SkipWithError("no sound device");
        return;
    }
    // Untimed steps, so that starting the voices does not count in the measurement.
    for (int i = 0; i < 4; ++i) {
        GameStep(*s); // every voice playing
    }
    for (auto _ : state) {
        GameStep(*s);
    }
    state.counters["sources"] = static_cast<double>(DirectSoundLiveSources());
}
BENCHMARK(BM_SoundUpdate)->Unit(benchmark::kMicrosecond);

void BM_OpenALMixOfOneStep(benchmark::State& state) {
    Scene* s = SetUp();
    if (s == nullptr) {
        state.SkipWithError("no sound device");
        return;
    }
    for (int i = 0; i < 4; ++i) {
        GameStep(*s);
    }
    // Two floats a frame, left and right: 1470 for one step.
    std::vector<float> mix(2 * kStepFrames);
    for (auto _ : state) {
        // No GameStep runs inside the loop, so the positions stay as the last one left them and
        // the mix alone is timed.
        DirectSoundRenderLoopback(mix.data(), kStepFrames);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["sources"] = static_cast<double>(DirectSoundLiveSources());
}
BENCHMARK(BM_OpenALMixOfOneStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Null when a filter ran neither benchmark. Voices stop before the samples they play are
    // deleted, and the device closes last.
    if (g_Scene != nullptr) {
        Sound::StopAllVoices();
        Sound::Shutdown();
        SampleArchive::DeleteAll();
        SoundDevice::GetInstance()->Close();
    }
    return 0;
}
