#pragma once
// The DirectShow subset the renderer's video playback is written against: a filter
// graph that plays one MPEG file into a video renderer filter of the program's own,
// with its sound. Declared here and backed by FFmpeg (libavformat, libavcodec,
// libswscale, libswresample); numeric values are ours.
//
// The graph (CLSID_FilterGraph, registered by DirectShowRegisterClasses) answers
// IGraphBuilder, IMediaControl, IMediaEvent and IMediaPosition. A source filter reads
// its file by content (the file's name and extension do not matter); rendering its
// "Output" pin connects the first video stream to a video renderer already in the
// graph, offering 24-bit RGB frames (blue, green, red bytes; rows bottom-up, each
// filled out to 4 bytes) through the renderer's CheckMediaType and SetMediaType, and
// plays the first sound stream through the open DirectSound device, when there is one.
//
// Running starts a decoder thread that hands each frame to the renderer's
// DoRenderSample when the graph's clock reaches the frame's time (the clock is the
// sound's while sound plays, else the performance counter less the paused time).
// The end of the stream posts EC_COMPLETE; so does running a graph whose renderer is
// not connected (its connection failed, or no stream could be decoded).

#include "platform/com/Com.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>

typedef char16_t WCHAR;
typedef int64_t REFERENCE_TIME; // 100-nanosecond units
typedef intptr_t LONG_PTR;
typedef double REFTIME;         // seconds

// Registers the filter graph's class with the component runtime (once).
void DirectShowRegisterClasses();

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEvent;
extern const IID IID_IMediaPosition;
extern const IID IID_IBaseFilter;
extern const IID IID_IPin;
extern const GUID MEDIATYPE_Video;
extern const GUID MEDIATYPE_Audio;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID MEDIASUBTYPE_PCM;
extern const GUID FORMAT_VideoInfo;
extern const GUID FORMAT_WaveFormatEx;

// Results.
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = static_cast<HRESULT>(0x00040237u);

// Events.
constexpr long EC_COMPLETE = 0x01;
constexpr long EC_ERRORABORT = 0x03;

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
typedef long OAFilterState;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

// The base-class library's media type: the record and its accessors (the format block
// belongs to whoever made the record).
class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType() : AM_MEDIA_TYPE{} {}
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
};

class IMediaSample : public IUnknown {
public:
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    virtual long GetSize() = 0;
    virtual long GetActualDataLength() = 0;
    // Start and end of the sample's display on the stream's time line.
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

class IPin : public IUnknown {
public:
    virtual HRESULT IsConnected() = 0; // S_OK when connected, S_FALSE otherwise
};

class IBaseFilter : public IUnknown {
public:
    // S_OK and the pin by its name; VFW_E_NOT_FOUND when the filter has none of that name.
    virtual HRESULT FindPin(const WCHAR* id, IPin** pin) = 0;
};

class IGraphBuilder : public IUnknown {
public:
    // Adds a filter under a name (the graph holds a reference until it is released).
    virtual HRESULT AddFilter(IBaseFilter* filter, const WCHAR* name) = 0;
    // Makes a source filter that reads the file (a game path: "\" separators, any case)
    // and adds it; VFW_E_NOT_FOUND when the file cannot be opened,
    // VFW_E_UNKNOWN_FILE_TYPE when nothing in it can be read as media.
    virtual HRESULT AddSourceFilter(const WCHAR* fileName, const WCHAR* filterName, IBaseFilter** filter) = 0;
    // Connects what the pin carries to renderers: the video stream to the graph's video
    // renderer, the sound to the DirectSound device. VFW_E_CANNOT_RENDER when neither
    // connects.
    virtual HRESULT Render(IPin* pin) = 0;
};

class IMediaControl : public IUnknown {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // S_OK with the state; VFW_S_STATE_INTERMEDIATE while a change is still under way.
    virtual HRESULT GetState(LONG milliseconds, OAFilterState* state) = 0;
};

class IMediaEvent : public IUnknown {
public:
    // The next event; E_ABORT when none came within the time.
    virtual HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long milliseconds) = 0;
    virtual HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;
};

class IMediaPosition : public IUnknown {
public:
    virtual HRESULT put_CurrentPosition(REFTIME seconds) = 0;
    virtual HRESULT get_Duration(REFTIME* seconds) = 0;
};

// The base-class library's video renderer: a filter with one input pin that the graph
// connects and then feeds samples, on its decoder thread, through DoRenderSample.
// A subclass checks and takes the media type and copies each sample.
class CBaseVideoRenderer : public IBaseFilter {
public:
    CBaseVideoRenderer(const CLSID& clsid, const WCHAR* name, IUnknown* outer, HRESULT* result);
    CBaseVideoRenderer(const CBaseVideoRenderer&) = delete;
    CBaseVideoRenderer& operator=(const CBaseVideoRenderer&) = delete;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT FindPin(const WCHAR* id, IPin** pin) override;

    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const CMediaType* type) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    // Used by the graph: offers a type (CheckMediaType, then SetMediaType) and remembers
    // whether the input is connected; hands samples on while connected.
    HRESULT Connect(const CMediaType* type);
    bool IsConnected() const { return m_Connected; }
    HRESULT Receive(IMediaSample* sample);
    const CLSID& ClassId() const { return m_ClassId; }

protected:
    ~CBaseVideoRenderer() override;

private:
    class InputPin;
    CLSID m_ClassId;
    std::atomic<ULONG> m_Refs{1};
    bool m_Connected = false;
    InputPin* m_Pin = nullptr;
};
