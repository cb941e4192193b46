// The filter graph: filters by name, the source filter over a MediaFile, the
// connection of its streams, the decoder thread paced by the graph's clock (the sound's
// while a clip's sound plays), the event queue and the position.
#include "platform/dshow/DShowInternal.h"
#include "platform/dshow/DShowTestHooks.h"
#include "platform/dshow/MediaFile.h"
#include "platform/dshow/SoundOutput.h"

#include "core/DebugPrint.h"
#include "platform/win32/Path.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// {6F1E1D6A-...}: our own identifiers; nothing outside the program sees them.
const CLSID CLSID_FilterGraph = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x01}};
const IID IID_IGraphBuilder = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x02}};
const IID IID_IMediaControl = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x03}};
const IID IID_IMediaEvent = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x04}};
const IID IID_IMediaPosition = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x05}};
const IID IID_IBaseFilter = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x06}};
const IID IID_IPin = {0x6f1e1d6a, 0x3b21, 0x4c7e, {0x9a, 0x10, 0x52, 0x61, 0x7d, 0x00, 0x00, 0x07}};
const GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID MEDIASUBTYPE_RGB24 = {0xe436eb7d, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID FORMAT_VideoInfo = {0x05589f80, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
const GUID FORMAT_WaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};

std::string WideToUtf8(const WCHAR* text, size_t limit) {
    std::string out;
    for (size_t i = 0; text && i < limit && text[i]; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

std::atomic<bool> g_StuckStop{false};
std::atomic<bool> g_Unpaced{false};
std::atomic<int> g_GetStateCalls{0};
std::atomic<int> g_LiveGraphs{0};

// The graph's reference clock in nanoseconds: the performance counter (which tests
// drive with a fake clock), or the tick count where there is none.
int64_t ClockNs() {
    LARGE_INTEGER count{}, frequency{};
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 && QueryPerformanceCounter(&count)) {
        return int64_t(double(count.QuadPart) * 1e9 / double(frequency.QuadPart));
    }
    return int64_t(GetTickCount()) * 1000000;
}

// One decoded frame lent to the renderer for the length of DoRenderSample.
class FrameSample : public IMediaSample {
public:
    explicit FrameSample(MediaFrame* frame) : m_Frame(frame) {}
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetPointer(BYTE** buffer) override {
        if (!buffer) return E_POINTER;
        *buffer = m_Frame->bytes.empty() ? nullptr : m_Frame->bytes.data();
        return S_OK;
    }
    long GetSize() override { return long(m_Frame->bytes.size()); }
    long GetActualDataLength() override { return long(m_Frame->bytes.size()); }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
        if (start) *start = REFERENCE_TIME(m_Frame->seconds * 1e7);
        if (end) *end = REFERENCE_TIME((m_Frame->seconds + m_Frame->duration) * 1e7);
        return S_OK;
    }

private:
    MediaFrame* m_Frame;
};

class SourceFilter;

class OutputPin : public IPin {
public:
    explicit OutputPin(SourceFilter* owner) : m_Owner(owner) {}
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT IsConnected() override { return m_Connected ? S_OK : S_FALSE; }
    SourceFilter* Owner() const { return m_Owner; }
    bool m_Connected = false;

private:
    SourceFilter* m_Owner;
};

// The source filter: holds the opened file; its one pin is "Output".
class SourceFilter : public IBaseFilter {
public:
    explicit SourceFilter(std::unique_ptr<MediaFile> file) : m_File(std::move(file)), m_Pin(this) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IBaseFilter) {
            *object = static_cast<IBaseFilter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        const ULONG left = --m_Refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT FindPin(const WCHAR* id, IPin** pin) override {
        if (!pin) return E_POINTER;
        *pin = nullptr;
        if (!WideEquals(id, u"Output")) return VFW_E_NOT_FOUND;
        *pin = &m_Pin;
        AddRef();
        return S_OK;
    }
    MediaFile* File() { return m_File.get(); }
    OutputPin* Pin() { return &m_Pin; }

private:
    ~SourceFilter() override = default;
    std::atomic<ULONG> m_Refs{1};
    std::unique_ptr<MediaFile> m_File;
    OutputPin m_Pin;
};

ULONG OutputPin::AddRef() { return m_Owner->AddRef(); }
ULONG OutputPin::Release() { return m_Owner->Release(); }

class FilterGraph : public IGraphBuilder, public IMediaControl, public IMediaEvent, public IMediaPosition {
public:
    FilterGraph() { ++g_LiveGraphs; }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IGraphBuilder) {
            *object = static_cast<IGraphBuilder*>(this);
        } else if (iid == IID_IMediaControl) {
            *object = static_cast<IMediaControl*>(this);
        } else if (iid == IID_IMediaEvent) {
            *object = static_cast<IMediaEvent*>(this);
        } else if (iid == IID_IMediaPosition) {
            *object = static_cast<IMediaPosition*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        const ULONG left = --m_Refs;
        if (left == 0) delete this;
        return left;
    }

    // ---- IGraphBuilder ----
    HRESULT AddFilter(IBaseFilter* filter, const WCHAR*) override {
        if (!filter) return E_POINTER;
        filter->AddRef();
        m_Filters.push_back(filter);
        return S_OK;
    }
    HRESULT AddSourceFilter(const WCHAR* fileName, const WCHAR* filterName, IBaseFilter** filter) override {
        if (!filter) return E_POINTER;
        *filter = nullptr;
        const std::string path = ResolvePath(WideToUtf8(fileName, 4096).c_str());
        std::unique_ptr<MediaReader> reader = OpenFileReader(path);
        if (!reader) {
            DebugPrint("Video: cannot open \"%.200s\"\n", path.c_str());
            return VFW_E_NOT_FOUND;
        }
        return AddSource(std::move(reader), filterName, filter);
    }
    HRESULT AddSource(std::unique_ptr<MediaReader> reader, const WCHAR* filterName, IBaseFilter** filter) {
        std::unique_ptr<MediaFile> file = MediaFile::Open(std::move(reader));
        if (!file) return VFW_E_UNKNOWN_FILE_TYPE;
        auto* source = new SourceFilter(std::move(file));
        AddFilter(source, filterName);
        *filter = source; // the caller's reference
        return S_OK;
    }
    HRESULT Render(IPin* pin) override;

    // ---- IMediaControl ----
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG, OAFilterState* state) override {
        ++g_GetStateCalls;
        if (!state) return E_POINTER;
        std::lock_guard<std::mutex> lock(m_Lock);
        if (g_StuckStop) {
            *state = m_StateBeforeStop;
            return VFW_S_STATE_INTERMEDIATE;
        }
        *state = m_State;
        return S_OK;
    }

    // ---- IMediaEvent ----
    HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long milliseconds) override {
        if (!code || !param1 || !param2) return E_POINTER;
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Events.empty() && milliseconds != 0) {
            auto ready = [&] { return !m_Events.empty(); };
            if (milliseconds < 0) {
                m_Changed.wait(lock, ready);
            } else {
                m_Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
            }
        }
        if (m_Events.empty()) return E_ABORT;
        *code = m_Events.front();
        *param1 = 0;
        *param2 = 0;
        m_Events.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }

    // ---- IMediaPosition ----
    HRESULT put_CurrentPosition(REFTIME seconds) override {
        if (!std::isfinite(seconds) || seconds < 0.0) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_SeekTo = seconds;
        m_SeekRequest = true;
        m_Changed.notify_all();
        return S_OK;
    }
    HRESULT get_Duration(REFTIME* seconds) override {
        if (!seconds) return E_POINTER;
        *seconds = m_File ? m_File->Duration() : 0.0;
        return S_OK;
    }

    // ---- Hooks ----
    int DecodeSteps(int frames);
    bool WaitUntilIdle(DWORD milliseconds) {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return IdleLocked(); });
    }
    int FramesRendered() const { return m_FramesRendered; }

private:
    ~FilterGraph() override {
        Stop();
        if (m_Sound) m_Sound.reset();
        for (IBaseFilter* f : m_Filters) f->Release();
        --g_LiveGraphs;
    }

    // Stream time in nanoseconds; it stands still unless running. While the clip's
    // sound is heard, the time is where the sound heard so far ends: each time the
    // device's play cursor is seen to have moved, the time is set to it. Between those
    // moments (and once the sound has ended, or runs dry) the counter carries it on.
    int64_t StreamTimeLocked() {
        if (m_State != State_Running) return m_StreamBaseNs;
        const int64_t now = ClockNs();
        double heard = 0.0;
        if (m_Sound && m_SoundTimed && m_Sound->Heard(&heard)) {
            const int64_t ns = m_SoundStartNs + std::llround(heard * 1e9);
            if (ns != m_HeardNs) {
                m_HeardNs = ns;
                m_StreamBaseNs = ns;
                m_RunStartNs = now;
            }
        }
        return m_StreamBaseNs + (now - m_RunStartNs);
    }
    // Whether the decoder thread can do nothing until the clock moves on or the sound
    // device plays a segment.
    bool IdleLocked() {
        if (!m_Thread.joinable() || m_ThreadDone) return true;
        if (m_State == State_Stopped || m_SeekRequest) return false;
        if (m_Finished) return true;
        if (!m_Waiting) return false;
        if (m_WaitsForSound && m_Sound->HasRoom()) return false;
        return m_State != State_Running || (!g_Unpaced && StreamTimeLocked() < m_PendingNs);
    }
    void PostLocked(long code) {
        m_Events.push_back(code);
        m_Changed.notify_all();
    }
    void StartThreadLocked() {
        if (m_Thread.joinable()) return;
        m_StopRequest = false;
        m_ThreadDone = false;
        m_Finished = false;
        m_Thread = std::thread([this] { DecoderThread(); });
    }
    struct ReadAhead;
    void DecoderThread();
    // One step of the decoder thread; false when there was nothing it could do.
    bool StepLocked(std::unique_lock<std::mutex>& lock, ReadAhead& ahead);
    // Waits a little for the clock or the sound device; `dueNs` is when the next
    // picture (or the end) is due, `forSound` whether the device must play first.
    void RestLocked(std::unique_lock<std::mutex>& lock, int64_t dueNs, bool forSound);
    bool HandleSeekLocked();

    std::atomic<ULONG> m_Refs{1};
    std::vector<IBaseFilter*> m_Filters;
    MediaFile* m_File = nullptr;                 // the rendered source's file
    CBaseVideoRenderer* m_Renderer = nullptr;    // connected video renderer
    std::unique_ptr<SoundOutput> m_Sound;        // connected sound
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<long> m_Events;
    FILTER_STATE m_State = State_Stopped;
    FILTER_STATE m_StateBeforeStop = State_Stopped;
    std::thread m_Thread;
    bool m_StopRequest = false;
    bool m_ThreadDone = false;
    bool m_Finished = false;
    bool m_Waiting = false;       // the decoder thread rests (see RestLocked)
    bool m_WaitsForSound = false; // ... until the sound device has room
    int64_t m_PendingNs = 0;      // ... or until stream time reaches this
    int64_t m_StreamBaseNs = 0;
    int64_t m_RunStartNs = 0;
    bool m_SeekRequest = false;
    double m_SeekTo = 0.0;
    double m_SkipBefore = 0.0;
    // Where the sound written since the start or the last seek begins on the stream's
    // time line (once its first frame has been read), and the last sound time read.
    bool m_SoundTimed = false;
    int64_t m_SoundStartNs = 0;
    int64_t m_HeardNs = INT64_MIN;
    std::atomic<int> m_FramesRendered{0};
};

HRESULT FilterGraph::Render(IPin* pin) {
    auto* output = dynamic_cast<OutputPin*>(pin);
    if (!output) return E_POINTER;
    MediaFile* file = output->Owner()->File();
    bool connected = false;
    if (file->HasVideo()) {
        VIDEOINFOHEADER info{};
        info.rcSource = {0, 0, file->Width(), file->Height()};
        info.rcTarget = info.rcSource;
        info.AvgTimePerFrame = REFERENCE_TIME(file->FrameDuration() * 1e7);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = file->Width();
        info.bmiHeader.biHeight = file->Height(); // bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biSizeImage = DWORD(file->RowPitch()) * DWORD(file->Height());
        CMediaType type;
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB24;
        type.bFixedSizeSamples = TRUE;
        type.lSampleSize = info.bmiHeader.biSizeImage;
        type.formattype = FORMAT_VideoInfo;
        type.cbFormat = sizeof info;
        type.pbFormat = reinterpret_cast<BYTE*>(&info);
        for (IBaseFilter* f : m_Filters) {
            auto* renderer = dynamic_cast<CBaseVideoRenderer*>(f);
            if (!renderer || renderer->IsConnected()) continue;
            const HRESULT hr = renderer->Connect(&type);
            if (SUCCEEDED(hr)) {
                m_Renderer = renderer;
                connected = true;
                break;
            }
            DebugPrint("Video: the renderer refused %dx%d RGB24 (0x%08x)\n", file->Width(), file->Height(),
                       unsigned(hr));
        }
    }
    if (file->HasSound()) {
        m_Sound = SoundOutput::Open(file->SoundRate(), file->SoundChannels());
        if (m_Sound) {
            connected = true;
        } else {
            file->DropSound();
        }
    }
    m_File = file;
    output->m_Connected = connected;
    return connected ? S_OK : VFW_E_CANNOT_RENDER;
}

HRESULT FilterGraph::Run() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_State == State_Running) return S_OK;
    m_RunStartNs = ClockNs();
    const FILTER_STATE before = m_State;
    m_State = State_Running;
    if (m_Sound) m_Sound->Resume();
    if (!m_Renderer && !m_Sound) {
        // Nothing connected: the renderer completes at once.
        if (before == State_Stopped) PostLocked(EC_COMPLETE);
        return S_OK;
    }
    StartThreadLocked();
    m_Changed.notify_all();
    return S_OK;
}

HRESULT FilterGraph::Pause() {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_State == State_Running) m_StreamBaseNs = StreamTimeLocked();
    if (m_Sound) m_Sound->Pause();
    m_State = State_Paused;
    if (m_Renderer || m_Sound) StartThreadLocked();
    m_Changed.notify_all();
    return S_OK;
}

HRESULT FilterGraph::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_StateBeforeStop = m_State;
        m_State = State_Stopped;
        m_StopRequest = true;
        m_Changed.notify_all();
    }
    if (m_Thread.joinable()) m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Sound) m_Sound->Stop();
    // The next run starts from the beginning.
    if (m_File && m_StateBeforeStop != State_Stopped) m_File->Rewind();
    m_StreamBaseNs = 0;
    m_Waiting = false;
    m_WaitsForSound = false;
    m_SeekRequest = false;
    m_SkipBefore = 0.0;
    m_SoundTimed = false;
    m_HeardNs = INT64_MIN;
    return S_OK;
}

bool FilterGraph::HandleSeekLocked() {
    if (!m_SeekRequest) return false;
    m_SeekRequest = false;
    m_File->Rewind();
    if (m_Sound) m_Sound->Flush();
    m_SoundTimed = false;
    m_HeardNs = INT64_MIN;
    m_SkipBefore = m_SeekTo;
    m_StreamBaseNs = int64_t(m_SeekTo * 1e9);
    m_RunStartNs = ClockNs();
    m_Finished = false;
    return true;
}

// What the decoder thread has read and not yet handed on. A file holds pictures and
// sound in the order they were stored, and a clip's sound may be stored well after (or
// before) the pictures it goes with. So pictures are read ahead into a queue while the
// sound device wants sound that lies further on, and sound read on the way to the next
// picture waits here until the device has room; each picture is handed on when the
// clock reaches its time.
struct FilterGraph::ReadAhead {
    std::deque<std::unique_ptr<MediaFrame>> pictures; // in order: the next one due first
    std::vector<std::unique_ptr<MediaFrame>> spare;   // frames to read into again
    size_t pictureBytes = 0;
    std::vector<uint8_t> sound; // PCM the device has not taken yet, from soundHead on
    size_t soundHead = 0;
    bool ended = false;   // the file has no more frames
    bool drained = false; // ... and the device has taken the last of the sound
    double lastEnd = 0.0; // where the frames read so far end

    size_t SoundLeft() const { return sound.size() - soundHead; }
    std::unique_ptr<MediaFrame> Take() {
        if (spare.empty()) return std::make_unique<MediaFrame>();
        std::unique_ptr<MediaFrame> frame = std::move(spare.back());
        spare.pop_back();
        return frame;
    }
    void Reset(double from) {
        for (std::unique_ptr<MediaFrame>& picture : pictures) spare.push_back(std::move(picture));
        pictures.clear();
        pictureBytes = 0;
        sound.clear();
        soundHead = 0;
        ended = false;
        drained = false;
        lastEnd = from;
    }
};

// How far pictures are read ahead for the sound: 48 pictures (about two seconds) or
// 48 MiB, whichever comes first; at least one picture always.
constexpr size_t kMostPicturesAhead = 48;
constexpr size_t kMostPictureBytesAhead = size_t(48) << 20;
// Sound held for the device while the next picture is read: two seconds of it.
constexpr double kMostSoundAheadSeconds = 2.0;

bool FilterGraph::StepLocked(std::unique_lock<std::mutex>& lock, ReadAhead& a) {
    const bool running = m_State == State_Running;
    // The next picture, once its time has come.
    if (!a.pictures.empty() && running &&
        (g_Unpaced || StreamTimeLocked() >= std::llround(a.pictures.front()->seconds * 1e9))) {
        std::unique_ptr<MediaFrame> picture = std::move(a.pictures.front());
        a.pictures.pop_front();
        a.pictureBytes -= picture->bytes.size();
        lock.unlock();
        FrameSample sample(picture.get());
        m_Renderer->Receive(&sample);
        ++m_FramesRendered;
        lock.lock();
        a.spare.push_back(std::move(picture));
        m_Changed.notify_all();
        return true;
    }
    // Sound, as much as the device has room for.
    if (a.SoundLeft() > 0) {
        lock.unlock();
        const size_t taken = m_Sound->Write(a.sound.data() + a.soundHead, a.SoundLeft());
        lock.lock();
        a.soundHead += taken;
        if (taken > 0) return true;
    }
    // Reading on: while no picture waits, or while the device wants sound and there is
    // none in hand.
    const bool wantsSound = m_Sound && m_File->HasSound() && a.SoundLeft() == 0;
    const size_t soundCap = size_t(kMostSoundAheadSeconds * m_File->SoundRate()) * 4;
    if (!a.ended && a.SoundLeft() < std::max<size_t>(soundCap, 1) &&
        (a.pictures.empty() ||
         (wantsSound && a.pictures.size() < kMostPicturesAhead && a.pictureBytes < kMostPictureBytesAhead))) {
        std::unique_ptr<MediaFrame> frame = a.Take();
        lock.unlock();
        const bool got = m_File->Next(frame.get());
        lock.lock();
        if (!got && !m_StopRequest && !m_SeekRequest) a.ended = true;
        if (got && !m_StopRequest && !m_SeekRequest && frame->seconds + frame->duration >= m_SkipBefore) {
            a.lastEnd = std::max(a.lastEnd, frame->seconds + frame->duration);
            if (frame->kind == MediaFrame::Kind::Video && m_Renderer) {
                a.pictureBytes += frame->bytes.size();
                a.pictures.push_back(std::move(frame));
                return true;
            }
            if (frame->kind == MediaFrame::Kind::Sound && m_Sound) {
                if (!m_SoundTimed) {
                    m_SoundTimed = true;
                    m_SoundStartNs = std::llround(frame->seconds * 1e9);
                    m_HeardNs = INT64_MIN;
                }
                a.sound.erase(a.sound.begin(), a.sound.begin() + ptrdiff_t(a.soundHead));
                a.soundHead = 0;
                a.sound.insert(a.sound.end(), frame->bytes.begin(), frame->bytes.end());
            }
        }
        a.spare.push_back(std::move(frame));
        return true;
    }
    // The end: the last of the sound to the device, then completion once the clock has
    // passed the end of the last frame.
    if (a.ended && a.pictures.empty() && a.SoundLeft() == 0) {
        if (!a.drained) {
            bool drained = true;
            if (m_Sound) {
                lock.unlock();
                drained = m_Sound->Drain();
                lock.lock();
            }
            a.drained = drained;
            return drained;
        }
        if (running && (g_Unpaced || StreamTimeLocked() >= std::llround(a.lastEnd * 1e9))) {
            m_Finished = true;
            PostLocked(EC_COMPLETE);
            return true;
        }
    }
    return false;
}

void FilterGraph::RestLocked(std::unique_lock<std::mutex>& lock, int64_t dueNs, bool forSound) {
    m_Waiting = true;
    m_PendingNs = dueNs;
    m_WaitsForSound = forSound;
    m_Changed.notify_all();
    // A short wait: the clock may be a fake one that moves without telling anyone, and
    // the sound device tells no one when it has played a segment.
    m_Changed.wait_for(lock, std::chrono::milliseconds(1));
    m_Waiting = false;
    m_WaitsForSound = false;
}

void FilterGraph::DecoderThread() {
    std::unique_lock<std::mutex> lock(m_Lock);
    ReadAhead ahead;
    while (!m_StopRequest) {
        if (HandleSeekLocked()) ahead.Reset(m_SeekTo);
        if (m_Finished) {
            m_Changed.wait(lock, [&] { return m_StopRequest || m_SeekRequest; });
            continue;
        }
        if (StepLocked(lock, ahead)) continue;
        if (m_StopRequest || m_SeekRequest) continue;
        const bool atEnd = ahead.ended && ahead.pictures.empty() && ahead.SoundLeft() == 0;
        const int64_t due = !ahead.pictures.empty() ? std::llround(ahead.pictures.front()->seconds * 1e9)
                            : atEnd && ahead.drained ? std::llround(ahead.lastEnd * 1e9)
                                                     : INT64_MAX;
        RestLocked(lock, due, ahead.SoundLeft() > 0 || (atEnd && !ahead.drained));
    }
    m_ThreadDone = true;
    m_Changed.notify_all();
}

int FilterGraph::DecodeSteps(int frames) {
    if (!m_File || m_Thread.joinable()) return 0;
    int handed = 0;
    MediaFrame frame;
    while (handed < frames && m_File->Next(&frame)) {
        if (frame.kind != MediaFrame::Kind::Video) continue;
        if (m_Renderer) {
            FrameSample sample(&frame);
            m_Renderer->Receive(&sample);
        }
        ++m_FramesRendered;
        ++handed;
    }
    return handed;
}

HRESULT CreateFilterGraph(const IID& iid, void** object) {
    auto* graph = new FilterGraph();
    const HRESULT hr = graph->QueryInterface(iid, object);
    graph->Release();
    return hr;
}

FilterGraph* AsGraph(IGraphBuilder* graph) { return dynamic_cast<FilterGraph*>(graph); }

} // namespace

void DirectShowRegisterClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    CoRegisterClassFactory(CLSID_FilterGraph, CreateFilterGraph);
}

HRESULT DirectShowAddMemorySource(IGraphBuilder* graph, const uint8_t* data, size_t size, const WCHAR* filterName,
                                  IBaseFilter** filter) {
    FilterGraph* g = AsGraph(graph);
    if (!g || !filter) return E_POINTER;
    *filter = nullptr;
    return g->AddSource(OpenMemoryReader(data, size), filterName, filter);
}

int DirectShowDecodeSteps(IGraphBuilder* graph, int frames) {
    FilterGraph* g = AsGraph(graph);
    return g ? g->DecodeSteps(frames) : 0;
}

bool DirectShowWaitUntilIdle(IGraphBuilder* graph, DWORD milliseconds) {
    FilterGraph* g = AsGraph(graph);
    return g && g->WaitUntilIdle(milliseconds);
}

int DirectShowFramesRendered(IGraphBuilder* graph) {
    FilterGraph* g = AsGraph(graph);
    return g ? g->FramesRendered() : 0;
}

void DirectShowSimulateStuckStop(bool stuck) {
    g_StuckStop = stuck;
    g_GetStateCalls = 0;
}
int DirectShowGetStateCalls() { return g_GetStateCalls; }
void DirectShowSetUnpaced(bool unpaced) { g_Unpaced = unpaced; }
int DirectShowLiveGraphs() { return g_LiveGraphs; }

int DirectShowDecodeFileAlone(const char* systemPath, int* width, int* height) {
    std::unique_ptr<MediaFile> file = MediaFile::Open(OpenFileReader(systemPath));
    if (!file || !file->HasVideo()) return -1;
    file->DropSound();
    if (width) *width = file->Width();
    if (height) *height = file->Height();
    int frames = 0;
    MediaFrame frame;
    while (file->Next(&frame)) {
        if (frame.kind == MediaFrame::Kind::Video) ++frames;
    }
    return frames;
}
