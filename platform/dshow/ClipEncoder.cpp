/*
 * Encodes generated pictures and a sine tone and muxes them into an MPEG program stream. WriteClip
 * checks the description, opens an encoder for each wanted stream, creates the file and writes the
 * header, then feeds the frames. Both streams share the one frame and one packet held in Encoder,
 * whose Send passes a frame through its codec to the muxer. The codecs must be open before the
 * header is written and flushed before the trailer.
 */
#include "platform/dshow/ClipEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>

namespace {

constexpr int kFrameRate = 25;
constexpr int kSoundRate = 44100;

// Owns the FFmpeg objects of one clip, so an early return in WriteClip frees what exists so far.
// The two streams belong to format and go with it.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends one frame (null: the end) and writes what comes out.
    bool Send(AVCodecContext* c, AVStream* stream, AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0) return false;
        for (;;) {
            const int r = avcodec_receive_packet(c, packet);
            // EAGAIN means the encoder wants another frame before it gives more, which is normal;
            // EOF comes after the null frame.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The encoder counts in pictures or samples, the muxer in its own stream base: at 90
            // kHz, picture 1 of 25 per second becomes 3600.
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

AVCodecContext* OpenEncoder(AVCodecID id, Encoder& e, AVStream** stream, void (*setup)(AVCodecContext*, const ClipDesc&),
                            const ClipDesc& desc) {
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec) return nullptr;
    *stream = avformat_new_stream(e.format, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!*stream || !c) {
        avcodec_free_context(&c);
        return nullptr;
    }
    setup(c, desc);
    c->thread_count = 1;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0 || avcodec_parameters_from_context((*stream)->codecpar, c) < 0) {
        avcodec_free_context(&c);
        return nullptr;
    }
    (*stream)->time_base = c->time_base;
    return c;
}

void SetUpVideo(AVCodecContext* c, const ClipDesc& desc) {
    c->width = desc.width;
    c->height = desc.height;
    c->time_base = AVRational{1, kFrameRate};
    c->framerate = AVRational{kFrameRate, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 12;
    c->max_b_frames = 0;
    // Enough bits that the blocks keep clean edges.
    c->bit_rate = int64_t(desc.width) * desc.height * kFrameRate / (desc.detail ? 1 : 4);
}

void SetUpSound(AVCodecContext* c, const ClipDesc&) {
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = kSoundRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 128000;
    c->time_base = AVRational{1, kSoundRate};
}

// A grain of -24 to 24 for each pixel of each frame.
int Grain(int x, int y, int n) {
    // Unsigned products wrap around, where signed overflow would be undefined.
    uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(n) * 83492791u;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return int(v % 49u) - 24;
}

// The limited-range BT.601 form of an 0xRRGGBB colour.
struct YCbCr {
    int y, cb, cr;
};
YCbCr FromRgb(unsigned rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The added half rounds before the cast truncates. White gives luma 235 and black 16; for a
    // grey the chroma weights cancel out to 128.
    return {int(16.5 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0),
            int(128.5 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0),
            int(128.5 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0)};
}

void FillPicture(AVFrame* f, int number, bool detail, unsigned tint) {
    const int w = f->width, h = f->height;
    const YCbCr dark = FromRgb(tint);
    auto lit = [number, w, h](int x, int y) {
        // For 320x240, the pixel at x 100, y 130 lies in cell 1 * 4 + 1 = 5, which shows bit 2 and
        // so is lit in frame 4.
        const int cell = (y * 2 / h) * 4 + x * 4 / w;
        return ((number >> (7 - cell)) & 1) != 0;
    };
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + size_t(y) * size_t(f->linesize[0]);
        for (int x = 0; x < w; ++x) {
            // With a grain of up to 24 either way, lit pixels stay within 187 to 235 and dark ones
            // within 16 to 64, so the two never overlap and luma keeps its limited range.
            const int base = lit(x, y) ? 211 : 40;
            row[x] = uint8_t(detail ? base + Grain(x, y, number) : (lit(x, y) ? 235 : dark.y));
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        const int darkChroma = plane == 1 ? dark.cb : dark.cr;
        for (int y = 0; y < (h + 1) / 2; ++y) {
            uint8_t* row = f->data[plane] + size_t(y) * size_t(f->linesize[plane]);
            for (int x = 0; x < (w + 1) / 2; ++x) {
                // Half the grain keeps chroma within 116 to 140, and adding the plane number gives
                // Cb and Cr different patterns. With detail the tint is not used.
                row[x] = uint8_t(detail ? 128 + Grain(x, y, number + plane) / 2
                                        : (lit(2 * x, 2 * y) ? 128 : darkChroma));
            }
        }
    }
}

} // namespace

bool WriteClip(const std::string& systemPath, const ClipDesc& desc, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    // Sizes are even because 4:2:0 chroma halves both; 4095 is the largest that MPEG-1's 12-bit
    // size fields hold.
    if (desc.width < 16 || desc.height < 16 || desc.width > 4095 || desc.height > 4095 || (desc.width & 1) ||
        (desc.height & 1) || desc.frames < 1) {
        return fail("unsupported clip size");
    }
    av_log_set_level(AV_LOG_ERROR);
    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mpeg", nullptr) < 0 || !e.format) {
        return fail("no MPEG program stream muxer");
    }
    if (!desc.video && !desc.sound) return fail("a clip needs video or sound");
    if (desc.video) {
        e.video = OpenEncoder(AV_CODEC_ID_MPEG1VIDEO, e, &e.videoStream, SetUpVideo, desc);
        if (!e.video) return fail("no MPEG-1 video encoder");
    }
    if (desc.sound) {
        e.sound = OpenEncoder(AV_CODEC_ID_MP2, e, &e.soundStream, SetUpSound, desc);
        if (!e.sound) return fail("no MPEG-1 Layer II encoder");
    }
    // The file is opened only after the encoders, so a missing codec does not truncate an existing
    // file.
    if (avio_open(&e.format->pb, systemPath.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot create the file");
    if (avformat_write_header(e.format, nullptr) < 0) return fail("cannot write the stream header");
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet) return fail("out of memory");

    int64_t soundSamples = 0;
    const int soundFrame = e.sound ? e.sound->frame_size : 0;
    const double step = 2.0 * M_PI * desc.toneHz / kSoundRate;
    // Layer II frames hold 1152 samples. Picture 0 ends at sample 1764, so two frames (2304
    // samples) go first; picture 1 ends at 3528 and takes two more. The sound thus runs ahead by
    // less than one frame.
    for (int n = 0; n < desc.frames; ++n) {
        // The sound up to the end of this picture, then the picture.
        while (e.sound && soundSamples * kFrameRate < int64_t(n + 1) * kSoundRate) {
            // The encoder may still hold the last buffer, so each frame gets a new one; unref also
            // clears the fields, which are then set again.
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_S16;
            e.frame->sample_rate = kSoundRate;
            e.frame->nb_samples = soundFrame;
            av_channel_layout_default(&e.frame->ch_layout, 2);
            if (av_frame_get_buffer(e.frame, 0) < 0) return fail("out of memory");
            auto* pcm = reinterpret_cast<int16_t*>(e.frame->data[0]);
            for (int i = 0; i < soundFrame; ++i) {
                // Counting from the clip's first sample keeps the sine's phase unbroken across
                // frames.
                const auto v = int16_t(std::lround(8000.0 * std::sin(step * double(soundSamples + i))));
                pcm[2 * i] = v;
                pcm[2 * i + 1] = v;
            }
            e.frame->pts = soundSamples;
            soundSamples += soundFrame;
            if (!e.Send(e.sound, e.soundStream, e.frame)) return fail("sound encoding failed");
        }
        if (!e.video) continue;
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = desc.width;
        e.frame->height = desc.height;
        if (av_frame_get_buffer(e.frame, 0) < 0) return fail("out of memory");
        FillPicture(e.frame, n, desc.detail, desc.tint);
        e.frame->pts = n;
        if (!e.Send(e.video, e.videoStream, e.frame)) return fail("video encoding failed");
    }
    // A null frame makes the encoder give up what it still holds, which has to be written before
    // the trailer.
    if (e.video && !e.Send(e.video, e.videoStream, nullptr)) return fail("video encoding failed");
    if (e.sound && !e.Send(e.sound, e.soundStream, nullptr)) return fail("sound encoding failed");
    if (av_write_trailer(e.format) < 0) return fail("cannot finish the file");
    return true;
}
