/*
 * Turns the bytes of a MediaReader into video pictures and sound blocks with FFmpeg. Open wraps
 * the reader in an I/O context, lets the demuxer recognise the format, and sets up a decoder for
 * the best video and the best audio stream; either may be absent, but not both. Next then
 * alternates between collecting decoded frames through Receive and feeding packets, and the two
 * Convert methods bring each result to bottom-up BGR24 or 16-bit stereo at 44100 Hz with times in
 * seconds. All of them share the FFmpeg objects in State. Next returns false at the end, and goes
 * on doing so until Rewind succeeds.
 */
#include "platform/dshow/MediaFile.h"

#include "core/DebugPrint.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Owns the FILE it is given and closes it on destruction, so the handle must be open and not null.
class FileReader : public MediaReader {
public:
    explicit FileReader(FILE* f) : m_File(f) {}
    ~FileReader() override { std::fclose(m_File); }
    int Read(uint8_t* buffer, int size) override {
        const size_t n = std::fread(buffer, 1, size_t(size), m_File);
        // A short read is returned as it is, even if an error cut it off; -1 is given only when no
        // bytes came and the error flag is set. Zero therefore means the end of the file.
        return n == 0 && std::ferror(m_File) ? -1 : int(n);
    }
    bool Seek(int64_t offset) override { return offset >= 0 && fseeko(m_File, off_t(offset), SEEK_SET) == 0; }
    int64_t Size() override {
        // Measuring moves the file position to the end, so the old position is put back; otherwise
        // the next Read would find nothing.
        const off_t here = ftello(m_File);
        if (fseeko(m_File, 0, SEEK_END) != 0) return -1;
        const off_t size = ftello(m_File);
        fseeko(m_File, here, SEEK_SET);
        return int64_t(size);
    }

private:
    FILE* m_File;
};

class MemoryReader : public MediaReader {
public:
    // The bytes are copied, so the caller may release its own buffer afterwards.
    MemoryReader(const uint8_t* data, size_t size) : m_Bytes(data, data + size) {}
    int Read(uint8_t* buffer, int size) override {
        // m_Offset never exceeds the size, which Seek also enforces, so this subtraction cannot
        // wrap. At the end it gives 0, and Read returns 0.
        const size_t n = std::min(size_t(size), m_Bytes.size() - m_Offset);
        if (n) std::memcpy(buffer, m_Bytes.data() + m_Offset, n);
        m_Offset += n;
        return int(n);
    }
    bool Seek(int64_t offset) override {
        // An offset equal to the size is accepted: it is the end position, from which Read returns
        // 0.
        if (offset < 0 || uint64_t(offset) > m_Bytes.size()) return false;
        m_Offset = size_t(offset);
        return true;
    }
    int64_t Size() override { return int64_t(m_Bytes.size()); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Offset = 0;
};

constexpr int kIoBufferSize = 32768;
constexpr int kDecodedSoundRate = 44100;
// The sound a movie may carry: a damaged header's rate or channel count would have the
// resampler build filters for minutes.
constexpr int kMinSourceRate = 4000;
constexpr int kMaxSourceRate = 192000;
constexpr int kMaxSourceChannels = 8;
// Bytes the scaler may write past the end of a row (44 measured for narrow pictures).
constexpr size_t kScaleSlack = 128;

// FFmpeg expects its own codes from a read callback: the reader's 0 for the end must become
// AVERROR_EOF, and a negative result becomes an I/O error.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    const int n = static_cast<MediaReader*>(opaque)->Read(buffer, size);
    if (n < 0) return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : n;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<MediaReader*>(opaque);
    // AVSEEK_SIZE is a question about the length, not a move, so it is answered before the
    // position is touched.
    if (whence & AVSEEK_SIZE) return reader->Size();
    // AVSEEK_FORCE is only a hint bit and is masked out; what remains must be an absolute seek.
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET) return -1;
    return reader->Seek(offset) ? offset : -1;
}

// Returns an opened decoder that the caller must free, or null if there is no decoder for the
// codec or it cannot be opened. A half-built context is freed here.
AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->thread_count = 1;
    if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

} // namespace

struct MediaFile::State {
    std::unique_ptr<MediaReader> reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // The scaler's output: top-down rows with room after each row (see ConvertVideo).
    std::vector<uint8_t> scaled;
    // Set once the decoders have been told that no more packets follow; Next then reads no
    // further.
    bool flushed = false;
    // Keeps the damage message to one per MediaFile; Rewind leaves it set.
    bool reportedDamage = false;

    // The order matters at the end: the format context still uses io, so it is closed first, and
    // io refers to the reader, which as a member is destroyed only after this body. The buffer is
    // freed through io->buffer because FFmpeg may have replaced the one allocated in Open.
    ~State() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

std::unique_ptr<MediaReader> OpenFileReader(const std::string& systemPath) {
    FILE* f = std::fopen(systemPath.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_unique<FileReader>(f);
}

std::unique_ptr<MediaReader> OpenMemoryReader(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryReader>(data, size);
}

MediaFile::MediaFile() : m_State(std::make_unique<State>()) {}
MediaFile::~MediaFile() = default;

// Takes over the reader and returns null on failure. Every early return destroys file, and State's
// destructor copes with whatever has been created so far, since the rest is still null.
std::unique_ptr<MediaFile> MediaFile::Open(std::unique_ptr<MediaReader> reader) {
    if (!reader) return nullptr;
    // This level applies to FFmpeg in the whole process, not just to this file.
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<MediaFile> file(new MediaFile());
    State& s = *file->m_State;
    s.reader = std::move(reader);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    s.io = avio_alloc_context(buffer, kIoBufferSize, 0, s.reader.get(), ReadPacket, nullptr, SeekPacket);
    if (!s.io) {
        // Without an I/O context nothing owns the buffer yet, so State cannot release it.
        av_free(buffer);
        return nullptr;
    }
    s.format = avformat_alloc_context();
    if (!s.format) return nullptr;
    s.format->pb = s.io;
    // Tells FFmpeg that pb belongs to the caller, so closing the format leaves it for State to
    // free.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The format is found by content alone: no file name is given.
    if (avformat_open_input(&s.format, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        DebugPrint("Video: not a media file\n");
        return nullptr;
    }
    if (avformat_find_stream_info(s.format, nullptr) < 0) {
        DebugPrint("Video: the streams of the file cannot be read\n");
        return nullptr;
    }
    const int v = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0) {
        AVStream* stream = s.format->streams[v];
        const int w = stream->codecpar->width, h = stream->codecpar->height;
        // A refused size leaves only the video out; the file can still open for its sound.
        if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
            DebugPrint("Video: picture size %dx%d refused\n", w, h);
        } else if ((s.video = OpenDecoder(stream)) != nullptr) {
            file->m_VideoStream = v;
            file->m_Width = w;
            file->m_Height = h;
            AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0) {
                // The frame duration is the inverse of the rate: 25/1 gives 0.04 s. A result
                // outside 0.001 to 10 s is ignored and m_FrameDuration keeps its initial value.
                const double d = av_q2d(av_inv_q(rate));
                if (std::isfinite(d) && d >= 0.001 && d <= 10.0) file->m_FrameDuration = d;
            }
        }
    }
    const int a = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0 && (s.sound = OpenDecoder(s.format->streams[a])) != nullptr) {
        AVChannelLayout in{};
        if (s.sound->ch_layout.nb_channels > 0 && s.sound->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_copy(&in, &s.sound->ch_layout);
        } else {
            // The resampler needs a definite speaker layout. If the stream gives only a count, the
            // default for that count is used, so 2 channels are taken as stereo.
            av_channel_layout_default(&in, std::max(1, s.sound->ch_layout.nb_channels));
        }
        AVChannelLayout out{};
        av_channel_layout_default(&out, 2);
        const int rate = s.sound->sample_rate, channels = in.nb_channels;
        const bool usable = rate >= kMinSourceRate && rate <= kMaxSourceRate && channels >= 1 &&
                            channels <= kMaxSourceChannels;
        if (!usable) DebugPrint("Video: sound of %d channels at %d Hz refused\n", channels, rate);
        if (usable &&
            swr_alloc_set_opts2(&s.resampler, &out, AV_SAMPLE_FMT_S16, kDecodedSoundRate, &in, s.sound->sample_fmt,
                                s.sound->sample_rate, 0, nullptr) >= 0 &&
            swr_init(s.resampler) >= 0) {
            file->m_SoundStream = a;
            file->m_SoundRate = kDecodedSoundRate;
        } else {
            // Sound that cannot be converted is dropped altogether; the null context makes Receive
            // and Next pass over it.
            avcodec_free_context(&s.sound);
        }
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
    }
    if (file->m_VideoStream < 0 && file->m_SoundStream < 0) {
        DebugPrint("Video: no stream in the file can be decoded\n");
        return nullptr;
    }
    // The container's duration is in AV_TIME_BASE units, so 12500000 becomes 12.5 s.
    if (s.format->duration > 0) file->m_Duration = double(s.format->duration) / AV_TIME_BASE;
    // Sound shares the video's time line, on which the first picture comes at 0: a
    // program stream's clock starts anywhere.
    const int first = file->m_VideoStream >= 0 ? file->m_VideoStream : file->m_SoundStream;
    const AVStream* timed = s.format->streams[first];
    if (timed->start_time != AV_NOPTS_VALUE) {
        // A start_time of 126000 with a time base of 1/90000 gives an origin of 1.4 s; sound
        // stamped 1.5 s is then reported at 0.1 s.
        const double origin = double(timed->start_time) * av_q2d(timed->time_base);
        if (std::isfinite(origin)) file->m_SoundOrigin = origin;
    }
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame) return nullptr;
    return file;
}

// Goes back to the start; if the seek fails, the decoders and the clock are left as they were.
bool MediaFile::Rewind() {
    State& s = *m_State;
    if (av_seek_frame(s.format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Flushing drops frames from the old position and also takes a decoder out of its drained
    // state, in which it would accept no new packets.
    if (s.video) avcodec_flush_buffers(s.video);
    if (s.sound) avcodec_flush_buffers(s.sound);
    s.flushed = false;
    m_Ended = false;
    m_FirstVideoTime = -1.0;
    m_NextVideoTime = 0.0;
    return true;
}

// Fills out from the decoded frame in State and gives it a time. On false, Receive drops the
// picture and tries the next one.
bool MediaFile::ConvertVideo(MediaFrame* out) {
    State& s = *m_State;
    AVFrame* f = s.frame;
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxPictureSide || f->height > kMaxPictureSide) return false;
    // The picture size may change within a stream, so each frame is scaled to the fixed m_Width by
    // m_Height. The cached context is rebuilt only when size or pixel format changes.
    s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, AVPixelFormat(f->format), m_Width, m_Height,
                                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) return false;
    const int pitch = RowPitch();
    const size_t rowBytes = size_t(m_Width) * 3;
    // The scaler's vector code writes whole blocks of pixels and so can write up to a few
    // dozen bytes past the end of a row; it writes into rows of its own, each with room
    // behind it, and the visible bytes are then copied into the frame.
    const size_t scaledPitch = (rowBytes + kScaleSlack + 63) & ~size_t(63);
    s.scaled.resize(scaledPitch * size_t(m_Height) + kScaleSlack);
    uint8_t* planes[4] = {s.scaled.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(scaledPitch), 0, 0, 0};
    if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, strides) <= 0) return false;
    out->kind = MediaFrame::Kind::Video;
    // Every row is written; only a new size needs a new (zeroed) buffer, whose row padding stays zero.
    if (out->bytes.size() != size_t(pitch) * size_t(m_Height)) out->bytes.assign(size_t(pitch) * size_t(m_Height), 0);
    // Bottom-up rows: the last row of the frame is the top of the picture.
    for (int y = 0; y < m_Height; ++y) {
        // With a height of 3, scaled row 0 goes to row 2 of the frame and row 2 to row 0.
        std::memcpy(out->bytes.data() + size_t(pitch) * size_t(m_Height - 1 - y), s.scaled.data() + scaledPitch * size_t(y),
                    rowBytes);
    }
    const AVRational base = s.format->streams[m_VideoStream]->time_base;
    // Without a time stamp the expected time is used. m_NextVideoTime counts from the first
    // picture, so that picture's time is added here to balance the subtraction below.
    double t = f->best_effort_timestamp != AV_NOPTS_VALUE ? double(f->best_effort_timestamp) * av_q2d(base)
                                                          : m_NextVideoTime + (m_FirstVideoTime < 0 ? 0.0 : m_FirstVideoTime);
    if (!std::isfinite(t)) t = 0.0;
    if (m_FirstVideoTime < 0) m_FirstVideoTime = t;
    t -= m_FirstVideoTime;
    // A damaged time stamp must not hold the clip back for long: no frame lies further
    // than a few frames past the one before it.
    if (t < 0.0 || t > m_NextVideoTime + 4 * m_FrameDuration) t = m_NextVideoTime;
    out->seconds = t;
    out->duration = m_FrameDuration;
    m_NextVideoTime = t + m_FrameDuration;
    return true;
}

// Resamples the decoded block in State to interleaved 16-bit stereo, which takes 4 bytes for each
// sample pair. False means it yielded no output.
bool MediaFile::ConvertSound(MediaFrame* out) {
    State& s = *m_State;
    AVFrame* f = s.frame;
    if (f->nb_samples <= 0 || f->sample_rate <= 0) return false;
    // This is an upper bound, as the resampler may also hold samples from earlier calls; the
    // buffer is cut to the real count after conversion.
    const int capacity = swr_get_out_samples(s.resampler, f->nb_samples);
    if (capacity <= 0) return false;
    out->kind = MediaFrame::Kind::Sound;
    out->bytes.resize(size_t(capacity) * 4);
    uint8_t* planes[1] = {out->bytes.data()};
    const int n = swr_convert(s.resampler, planes, capacity, const_cast<const uint8_t**>(f->extended_data),
                              f->nb_samples);
    if (n <= 0) return false;
    out->bytes.resize(size_t(n) * 4);
    const AVRational base = s.format->streams[m_SoundStream]->time_base;
    const double t = f->best_effort_timestamp != AV_NOPTS_VALUE ? double(f->best_effort_timestamp) * av_q2d(base) : 0.0;
    // Sound that starts before the first picture gets a negative time.
    out->seconds = std::isfinite(t) ? t - m_SoundOrigin : 0.0;
    // The duration follows from the samples produced, not from the stream: 4410 of them last 0.1
    // s.
    out->duration = double(n) / kDecodedSoundRate;
    return true;
}

// Takes at most one usable frame from the decoders, video first. The answer is in got, as the
// return value is true on every path; got stays false only when both decoders have nothing ready.
bool MediaFile::Receive(MediaFrame* frame, bool* got) {
    State& s = *m_State;
    *got = false;
    for (AVCodecContext* c : {s.video, s.sound}) {
        if (!c || (c == s.sound && m_SoundStream < 0)) continue;
        while (avcodec_receive_frame(c, s.frame) == 0) {
            const bool ok = c == s.video ? ConvertVideo(frame) : ConvertSound(frame);
            // The converted data is in the caller's frame by now, so the decoder's buffers can be
            // released before the next receive.
            av_frame_unref(s.frame);
            if (ok) {
                *got = true;
                return true;
            }
        }
    }
    return true;
}

// Gives the next picture or sound block, in the order the decoders yield them. The two kinds come
// mixed, so the caller has to go by kind and seconds.
bool MediaFile::Next(MediaFrame* frame) {
    State& s = *m_State;
    if (m_Ended) return false;
    // A damaged stream can hold packets that decode to nothing; a bound on the packets
    // read for one frame keeps the loop finite whatever the bytes say.
    for (int packets = 0; packets < 100000; ++packets) {
        bool got = false;
        // Decoders are emptied before another packet is sent, because a decoder with frames
        // waiting may refuse new input.
        Receive(frame, &got);
        if (got) return true;
        if (s.flushed) break;
        const int r = av_read_frame(s.format, s.packet);
        if (r < 0) {
            // The end (or a read error, which ends the stream too): drain the decoders.
            if (s.video) avcodec_send_packet(s.video, nullptr);
            if (s.sound) avcodec_send_packet(s.sound, nullptr);
            s.flushed = true;
            continue;
        }
        // Packets of other streams, such as subtitles, match neither index and are dropped. A
        // missing stream has a negative index, which no packet carries.
        AVCodecContext* c = s.packet->stream_index == m_VideoStream   ? s.video
                            : s.packet->stream_index == m_SoundStream ? s.sound
                                                                      : nullptr;
        if (c && avcodec_send_packet(c, s.packet) < 0 && !s.reportedDamage) {
            DebugPrint("Video: damaged data skipped\n");
            s.reportedDamage = true;
        }
        // Releases the packet's data whether it was decoded, rejected or ignored, before the
        // packet is used again.
        av_packet_unref(s.packet);
    }
    // Reached after draining or at the packet limit; both end the file until Rewind clears the
    // flag.
    m_Ended = true;
    return false;
}
