#pragma once
// One media file opened through FFmpeg: the demuxer reads it through a MediaReader
// (a file on disk or bytes in memory), finds its format by content, and decodes the
// first video stream into 24-bit RGB frames (blue, green, red; rows bottom-up, each
// filled out to 4 bytes) and the first sound stream into 16-bit PCM.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where the demuxer's bytes come from.
class MediaReader {
public:
    virtual ~MediaReader() = default;
    // Up to `size` bytes; 0 at the end; -1 on an error.
    virtual int Read(uint8_t* buffer, int size) = 0;
    // Moves to `offset` from the start; false when it cannot.
    virtual bool Seek(int64_t offset) = 0;
    virtual int64_t Size() = 0;
};
// A file of this system (the path as the system spells it); null when it cannot be opened.
std::unique_ptr<MediaReader> OpenFileReader(const std::string& systemPath);
// A copy of the bytes.
std::unique_ptr<MediaReader> OpenMemoryReader(const uint8_t* data, size_t size);

// The largest picture the decoder hands on: larger ones are refused as damaged.
constexpr int kMaxPictureSide = 8192;

struct MediaFrame {
    enum class Kind { Video, Sound };
    Kind kind = Kind::Video;
    double seconds = 0.0;          // on the stream's time line, the first video frame at 0
    double duration = 0.0;         // video: how long it is shown
    std::vector<uint8_t> bytes;    // video: row pitch x height; sound: interleaved 16-bit PCM
};

class MediaFile {
public:
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Null (logged) when nothing in the bytes can be read as media with a video or a
    // sound stream that can be decoded.
    static std::unique_ptr<MediaFile> Open(std::unique_ptr<MediaReader> reader);

    bool HasVideo() const { return m_VideoStream >= 0; }
    bool HasSound() const { return m_SoundStream >= 0; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int RowPitch() const { return (m_Width * 3 + 3) & ~3; }
    double FrameDuration() const { return m_FrameDuration; }
    double Duration() const { return m_Duration; }
    int SoundRate() const { return m_SoundRate; }
    int SoundChannels() const { return 2; }
    // Leaves the sound stream out of what Next hands on (no device to play it).
    void DropSound() { m_SoundStream = -1; }

    // The next decoded frame; false at the end of the stream or after an error that
    // ends it (logged once).
    bool Next(MediaFrame* frame);
    // Back to the start; false when the stream cannot seek.
    bool Rewind();

private:
    struct State;
    MediaFile();
    bool Receive(MediaFrame* frame, bool* got);
    bool ConvertVideo(MediaFrame* frame);
    bool ConvertSound(MediaFrame* frame);

    std::unique_ptr<State> m_State;
    int m_VideoStream = -1;
    int m_SoundStream = -1;
    int m_Width = 0;
    int m_Height = 0;
    double m_FrameDuration = 1.0 / 25.0;
    double m_Duration = 0.0;
    int m_SoundRate = 0;
    double m_FirstVideoTime = -1.0;
    double m_NextVideoTime = 0.0;
    bool m_Ended = false;
};
