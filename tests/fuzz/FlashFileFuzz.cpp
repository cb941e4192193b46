// libFuzzer target for the flash movie player: the input is an FL1 file. It is parsed,
// every image gets a stand-in material, and every frame is drawn (with a variable
// handler) and has its sound commands run into recorders that read every vertex, so
// that a record read outside the file is caught.

#include "states/flash/FlashFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Recorder : FlashCanvas, FlashVariableHandler, FlashSoundTarget {
    float sum = 0;
    int32_t cursor = 0;
    void DrawImage(PCMaterial*, const PCMaterial::ScreenVertex* v, int32_t n) override {
        for (int32_t i = 0; i < n; ++i) {
            sum += v[i].x + v[i].y + static_cast<float>(v[i].colour & 1);
        }
    }
    void SetBlendMode(int32_t) override {}
    void SetMaskPass(uint32_t) override {}
    void DrawTriangles(const GrScreenVertex* v, int32_t n) override {
        for (int32_t i = 0; i < n; ++i) {
            sum += v[i].x + v[i].y;
        }
    }
    bool OnVariable(const char* name, const PCMaterial::ScreenVertex* v, PCMaterial*, PCMaterial*, uint32_t) override {
        sum += static_cast<float>(strnlen(name, 32)) + v[3].x;
        return (v[0].depth & 1) == 0;
    }
    int32_t& FrameCursor() override { return cursor; }
    void Play(uint32_t sound, bool) override { sum += static_cast<float>(sound & 1); }
    void Stop(uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so that a read past its end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    FlashFile movie;
    movie.ParseData(bytes.data(), bytes.size());
    static PCMaterial image;
    for (uint32_t i = 0; i < movie.GetImageCount() && i < 64; ++i) {
        movie.SetImage(static_cast<int32_t>(i), &image, (i & 1) ? &image : nullptr);
    }
    Recorder rec;
    const int32_t frames = movie.GetFrameCount();
    for (int32_t f = -1; f <= frames && f < 4096; ++f) {
        int32_t depth = 0;
        movie.Render(f, Rect{0, 0, 640, 480}, &depth, 0xFFFFFFFF, (f & 1) ? &rec : nullptr, &rec);
    }
    movie.RunSoundCommands(frames, &rec);
    movie.FindLabelFrame("intro_start");
    movie.GetLabelFrame(1);
    return rec.sum > 1e30f ? 1 : 0;
}
