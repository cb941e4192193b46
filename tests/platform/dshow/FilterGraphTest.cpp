// The DirectShow stand-in: a clip's frames reach the renderer in order at their times
// on the graph's (fake) clock, then the completion event; graphs whose renderer is not
// connected complete at once; damaged and foreign bytes are refused or end early.

#include "ClipFrames.h"
#include "platform/dshow/ClipEncoder.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/Time.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace filter_graph_test {

namespace {

std::atomic<uint64_t> g_Now{0};
uint64_t FakeNow() { return g_Now.load(); }
constexpr uint64_t kMs = 1000000;
const CLSID kRecorderId = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

// A renderer that reads each frame's number back from its picture.
class Recorder : public CBaseVideoRenderer {
public:
    explicit Recorder(bool refuse = false) : CBaseVideoRenderer(kRecorderId, nullptr, nullptr, nullptr), m_Refuse(refuse) {}
    HRESULT CheckMediaType(const CMediaType* type) override {
        if (m_Refuse) return E_FAIL;
        return *type->Subtype() == MEDIASUBTYPE_RGB24 && *type->FormatType() == FORMAT_VideoInfo ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType* type) override {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
        width = info->bmiHeader.biWidth;
        height = info->bmiHeader.biHeight;
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        const int pitch = (width * 3 + 3) & ~3;
        EXPECT_EQ(sample->GetActualDataLength(), pitch * height);
        std::lock_guard<std::mutex> lock(m_Lock);
        frames.push_back(ClipFrameNumber(data, width, height, pitch));
        return S_OK;
    }
    std::vector<int> Frames() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return frames;
    }
    int width = 0, height = 0;

private:
    bool m_Refuse;
    std::mutex m_Lock;
    std::vector<int> frames;
};

class FilterGraphTest : public testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        DirectShowRegisterClasses();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
        graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position));
        g_Now = 1000 * kMs;
        SetFakeClock(FakeNow);
    }
    void TearDown() override {
        for (IUnknown* u : {static_cast<IUnknown*>(position), static_cast<IUnknown*>(events),
                            static_cast<IUnknown*>(control), static_cast<IUnknown*>(graph)}) {
            if (u) u->Release();
        }
        EXPECT_EQ(DirectShowLiveGraphs(), 0);
        SetFakeClock(nullptr);
        CoUninitialize();
    }
    std::string MakeClip(const ClipDesc& desc, const char* name = "clip.mpg") {
        std::string error;
        EXPECT_TRUE(WriteClip(dir.file(name), desc, &error)) << error;
        return dir.file(name);
    }
    std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Adds a renderer and the source, and renders its output pin.
    HRESULT Build(Recorder* recorder, IBaseFilter* source) {
        IPin* pin = nullptr;
        EXPECT_EQ(source->FindPin(u"Output", &pin), S_OK);
        const HRESULT hr = graph->Render(pin);
        pin->Release();
        source->Release();
        (void)recorder;
        return hr;
    }
    long NextEvent() {
        long code = 0;
        LONG_PTR a = 0, b = 0;
        if (events->GetEvent(&code, &a, &b, 0) != S_OK) return 0;
        events->FreeEventParams(code, a, b);
        return code;
    }
    // A sound device that plays only what the test mixes (DirectSoundRenderLoopback).
    IDirectSound8* OpenLoopbackSound() {
        DirectSoundRegisterClasses();
        DirectSoundUseLoopback(44100);
        IDirectSound8* sound = nullptr;
        if (CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8,
                             reinterpret_cast<void**>(&sound)) != S_OK) {
            return nullptr;
        }
        EXPECT_EQ(sound->Initialize(nullptr), DS_OK);
        return sound;
    }
    // The graph goes before the device its sound plays on.
    void CloseGraphThenSound(IDirectSound8* sound) {
        control->Stop();
        auto drop = [](auto*& u) {
            u->Release();
            u = nullptr;
        };
        drop(position);
        drop(events);
        drop(control);
        drop(graph);
        sound->Release();
        DirectSoundUseLoopback(0);
    }
    Recorder* AddRecorder(bool refuse = false) {
        auto* r = new Recorder(refuse);
        graph->AddFilter(r, u"RECORDER");
        r->Release(); // the graph's reference keeps it
        return r;
    }

    TempDir dir;
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    IMediaPosition* position = nullptr;
};

std::vector<int> Range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST_F(FilterGraphTest, FramesArriveInOrderAtTheirTimesThenTheStreamCompletes) {
    ClipDesc desc;
    desc.width = 160;
    desc.height = 120;
    desc.frames = 10;
    desc.sound = false;
    const std::string path = MakeClip(desc, "007.dat"); // found by content, not by name
    Recorder* recorder = AddRecorder();
    IBaseFilter* source = nullptr;
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
    ASSERT_EQ(Build(recorder, source), S_OK);
    EXPECT_EQ(recorder->width, 160);
    EXPECT_EQ(recorder->height, 120); // positive: rows bottom-up

    ASSERT_EQ(control->Run(), S_OK);
    // 25 frames per second: frame k is due 40 ms after frame 0, and not before.
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
        EXPECT_EQ(recorder->Frames(), Range(k + 1)) << "at " << k * 40 << " ms";
        EXPECT_EQ(NextEvent(), 0);
        g_Now += 39 * kMs;
        ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
        EXPECT_EQ(recorder->Frames().size(), size_t(k + 1)) << "a frame came early";
        g_Now += 1 * kMs;
    }
    ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
    EXPECT_EQ(NextEvent(), EC_COMPLETE);

    // Paused, the clock stands still; rewound, the clip plays again from frame 0.
    ASSERT_EQ(control->Pause(), S_OK);
    ASSERT_EQ(position->put_CurrentPosition(0.0), S_OK);
    g_Now += 500 * kMs;
    ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
    const size_t paused = recorder->Frames().size();
    EXPECT_LE(paused, 11u); // at most the first frame again
    ASSERT_EQ(control->Run(), S_OK);
    g_Now += 400 * kMs;
    ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
    const std::vector<int> all = recorder->Frames();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(std::vector<int>(all.begin() + 10, all.end()), Range(10));
    EXPECT_EQ(NextEvent(), EC_COMPLETE);

    ASSERT_EQ(control->Stop(), S_OK);
    OAFilterState state = State_Running;
    EXPECT_EQ(control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

// The scaler writes whole blocks of pixels, past the end of a narrow picture's rows;
// every picture still reads back whole, and nothing is written outside the frame.
TEST_F(FilterGraphTest, NarrowPicturesReadBackWhole) {
    for (const int width : {16, 24, 26, 30}) {
        ClipDesc desc;
        desc.width = width;
        desc.height = 16;
        desc.frames = 16;
        desc.sound = false;
        const std::vector<uint8_t> clip = Bytes(MakeClip(desc));
        IGraphBuilder* own = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&own)),
                  S_OK);
        auto* recorder = new Recorder();
        own->AddFilter(recorder, u"RECORDER");
        IBaseFilter* source = nullptr;
        ASSERT_EQ(DirectShowAddMemorySource(own, clip.data(), clip.size(), u"Source", &source), S_OK);
        IPin* pin = nullptr;
        ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
        EXPECT_EQ(own->Render(pin), S_OK);
        pin->Release();
        source->Release();
        EXPECT_EQ(DirectShowDecodeSteps(own, 100), 16) << width;
        EXPECT_EQ(recorder->Frames(), Range(16)) << width;
        recorder->Release();
        own->Release();
    }
}

TEST_F(FilterGraphTest, AGraphWithNothingConnectedCompletesAtOnce) {
    ClipDesc desc;
    desc.width = 64;
    desc.height = 48;
    desc.frames = 5;
    desc.sound = false;
    const std::string path = MakeClip(desc);
    // A renderer that refuses the frames' type: the connection fails.
    AddRecorder(/*refuse=*/true);
    IBaseFilter* source = nullptr;
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
    EXPECT_EQ(Build(nullptr, source), VFW_E_CANNOT_RENDER);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(NextEvent(), EC_COMPLETE);
    EXPECT_EQ(NextEvent(), 0);
}

TEST_F(FilterGraphTest, AMissingFileOpensNoSource) {
    IBaseFilter* source = nullptr;
    const std::string missing = dir.file("nothere.dat");
    std::u16string wide(missing.begin(), missing.end());
    EXPECT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), VFW_E_NOT_FOUND);
    EXPECT_EQ(source, nullptr);
    ASSERT_EQ(control->Run(), S_OK);
    EXPECT_EQ(NextEvent(), EC_COMPLETE);
}

TEST_F(FilterGraphTest, BadBytesAreRefusedOrEndTheStreamEarly) {
    ClipDesc desc;
    desc.width = 320;
    desc.height = 240;
    desc.frames = 20;
    desc.sound = false;
    const std::vector<uint8_t> clip = Bytes(MakeClip(desc));
    ASSERT_GE(clip.size(), 4 * 2048u); // several packs
    ClipDesc soundOnly = desc;
    soundOnly.video = false;
    soundOnly.sound = true;
    const std::vector<uint8_t> sound = Bytes(MakeClip(soundOnly, "sound.mpg"));

    std::vector<uint8_t> damaged = clip;
    for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 600; ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t> truncated(clip.begin(), clip.begin() + ptrdiff_t(clip.size() / 2));
    const std::string text(3000, 'x');
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        HRESULT open;       // adding the source
        HRESULT render;     // rendering its pin
        int minFrames, maxFrames;
    };
    const Case cases[] = {
        {"empty", {}, VFW_E_UNKNOWN_FILE_TYPE, 0, 0, 0},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), VFW_E_UNKNOWN_FILE_TYPE, 0, 0, 0},
        {"sound only, no sound device", sound, S_OK, VFW_E_CANNOT_RENDER, 0, 0},
        {"truncated", truncated, S_OK, S_OK, 1, 19},
        {"damaged", damaged, S_OK, S_OK, 1, 20},
        {"whole", clip, S_OK, S_OK, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IGraphBuilder* g = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&g)),
                  S_OK);
        auto* recorder = new Recorder();
        g->AddFilter(recorder, u"RECORDER");
        IBaseFilter* source = nullptr;
        LogCapture log;
        EXPECT_EQ(DirectShowAddMemorySource(g, c.bytes.data(), c.bytes.size(), u"Source", &source), c.open);
        if (source) {
            IPin* pin = nullptr;
            ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
            EXPECT_EQ(g->Render(pin), c.render);
            pin->Release();
            source->Release();
            DirectShowDecodeSteps(g, 1000);
            const int frames = int(recorder->Frames().size());
            EXPECT_GE(frames, c.minFrames);
            EXPECT_LE(frames, c.maxFrames);
            // Frames that come are in order.
            const std::vector<int> got = recorder->Frames();
            for (size_t i = 1; i < got.size() && c.bytes == clip; ++i) EXPECT_EQ(got[i], got[i - 1] + 1);
        } else {
            EXPECT_FALSE(log.text().empty());
        }
        recorder->Release();
        g->Release();
    }
}

} // namespace

namespace {

TEST_F(FilterGraphTest, AClipsSoundPlaysThroughTheOpenSoundDevice) {
    IDirectSound8* sound = OpenLoopbackSound();
    ASSERT_NE(sound, nullptr);
    ClipDesc desc;
    desc.video = false;
    desc.frames = 10; // 0.4 s of a 440 Hz tone at 8000 / 32768
    const std::string path = MakeClip(desc);
    IBaseFilter* source = nullptr;
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
    EXPECT_EQ(Build(nullptr, source), S_OK) << "the sound connects";
    ASSERT_EQ(control->Run(), S_OK);
    float loudest = 0.0f;
    long event = 0;
    std::vector<float> mix(2 * 4410);
    for (int step = 0; step < 200 && event == 0; ++step) {
        ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 4410));
        for (float v : mix) loudest = std::max(loudest, std::abs(v));
        g_Now += 100 * kMs;
        DirectShowWaitUntilIdle(graph, 100);
        event = NextEvent();
    }
    EXPECT_EQ(event, EC_COMPLETE);
    EXPECT_GT(loudest, 0.15f);
    EXPECT_LT(loudest, 0.35f);
    CloseGraphThenSound(sound);
}

// A program stream's clock starts anywhere (our encoder's at about half a second):
// the sound's times are on the pictures' time line, so a clip with sound completes when
// its last picture and its sound are over, not half a second later. (The sound comes
// later in the file than the pictures it goes with, so its end is heard after 418 ms.)
TEST_F(FilterGraphTest, SoundAndPicturesShareOneTimeLine) {
    IDirectSound8* sound = OpenLoopbackSound();
    ASSERT_NE(sound, nullptr);
    ClipDesc desc;
    desc.width = 160;
    desc.height = 120;
    desc.frames = 10; // pictures until 400 ms; sound in 1152-sample frames until 418 ms
    const std::string path = MakeClip(desc);
    Recorder* recorder = AddRecorder();
    IBaseFilter* source = nullptr;
    std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
    ASSERT_EQ(Build(recorder, source), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    std::vector<float> mix(2 * 441);
    int completedAt = -1;
    for (int ms = 0; ms <= 1500 && completedAt < 0; ms += 10) {
        ASSERT_TRUE(DirectShowWaitUntilIdle(graph, 20000));
        if (NextEvent() == EC_COMPLETE) completedAt = ms;
        ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 441)); // 10 ms of sound
        g_Now += 10 * kMs;
    }
    EXPECT_EQ(recorder->Frames(), Range(10));
    EXPECT_GE(completedAt, 420);
    EXPECT_LT(completedAt, 700);
    CloseGraphThenSound(sound);
}

} // namespace

namespace {

// Pictures due by `ms` on a 25 per second time line starting at 0.
int DueBy(int ms) { return ms < 0 ? 0 : ms / 40 + 1; }

// With a clip's sound playing, the graph's clock is the sound heard: the loopback
// device plays only what the test mixes, and the counter stands still throughout, so
// only the sound can move the pictures on. The sound is stored in the file about a
// second after its pictures in the small clip and ahead of them in the large one.
TEST_F(FilterGraphTest, PicturesKeepTimeWithTheSoundHeard) {
    IDirectSound8* sound = OpenLoopbackSound();
    ASSERT_NE(sound, nullptr);
    struct Case {
        int width, height;
        bool detail;
    };
    for (const Case& c : {Case{160, 120, false}, Case{640, 480, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ClipDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.detail = c.detail;
        desc.frames = 50;
        const std::string path = MakeClip(desc, "paced.mpg");
        IGraphBuilder* g = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&g)),
                  S_OK);
        auto* recorder = new Recorder();
        g->AddFilter(recorder, u"RECORDER");
        IBaseFilter* source = nullptr;
        std::u16string wide(path.begin(), path.end());
        ASSERT_EQ(g->AddSourceFilter(wide.c_str(), u"Source", &source), S_OK);
        IPin* pin = nullptr;
        ASSERT_EQ(source->FindPin(u"Output", &pin), S_OK);
        ASSERT_EQ(g->Render(pin), S_OK);
        pin->Release();
        source->Release();
        IMediaControl* run = nullptr;
        IMediaPosition* seek = nullptr;
        IMediaEvent* done = nullptr;
        g->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&run));
        g->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&seek));
        g->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&done));

        // Mixes sound 10 ms at a time until `count` more pictures than the `before`
        // already recorded have come, checking after each step that they are the
        // pictures from `first` on, as many as are due by the sound heard since (the
        // sound's time line may start up to 30 ms off the pictures', where its first
        // frame of sound lies). `before` is counted ahead of the run or seek: the
        // decoder may hand on a picture due at once before this thread looks.
        std::vector<float> mix(2 * 441);
        auto follow = [&](size_t before, int first, int count) {
            for (int heard = 0; heard <= 40 * count + 200; heard += 10) {
                ASSERT_TRUE(DirectShowWaitUntilIdle(g, 20000));
                const std::vector<int> all = recorder->Frames();
                const std::vector<int> got(all.begin() + ptrdiff_t(before), all.end());
                std::vector<int> want;
                for (int k = 0; k < int(got.size()); ++k) want.push_back(first + k);
                ASSERT_EQ(got, want) << "at " << heard << " ms";
                if (int(got.size()) >= count) return;
                EXPECT_GE(int(got.size()), DueBy(heard - 30)) << "late at " << heard << " ms";
                EXPECT_LE(int(got.size()), DueBy(heard + 30)) << "early at " << heard << " ms";
                ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 441));
            }
            ADD_FAILURE() << "the pictures stopped coming";
        };
        size_t before = recorder->Frames().size();
        ASSERT_EQ(run->Run(), S_OK);
        follow(before, 0, 20);
        // Frame 30 is the first that ends after 1.22 s, and due at once.
        before = recorder->Frames().size();
        ASSERT_EQ(seek->put_CurrentPosition(1.22), S_OK);
        follow(before, 30, 20);
        // Once the sound is over, the counter carries the clock to the end.
        long code = 0;
        for (int step = 0; step < 100 && code != EC_COMPLETE; ++step) {
            ASSERT_TRUE(DirectShowWaitUntilIdle(g, 20000));
            LONG_PTR a = 0, b = 0;
            if (done->GetEvent(&code, &a, &b, 0) != S_OK) code = 0;
            ASSERT_TRUE(DirectSoundRenderLoopback(mix.data(), 441));
            g_Now += 10 * kMs;
        }
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(recorder->Frames().size(), 40u);
        run->Stop();
        done->Release();
        seek->Release();
        run->Release();
        recorder->Release();
        g->Release();
    }
    CloseGraphThenSound(sound);
}

} // namespace

} // namespace filter_graph_test
