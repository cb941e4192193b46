#pragma once
// Reading back what the device presented and comparing regions of it with a tolerance.
// On a mismatch the actual image is written as a PPM file (with a diff image marking
// the failing pixels) into a folder under the system's temporary folder, named after
// the test, so that it survives the test's own temporary folder.

#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // top row first
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // A point off the image (a projected point that left the screen, or an empty image)
    // is a failed check and reads as 0, never a read past the pixels.
    uint32_t at(int x, int y) const {
        if (!contains(x, y) || argb.size() < size_t(width) * size_t(height)) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is outside the " << width << " x " << height << " image";
            return 0;
        }
        return argb[size_t(y) * size_t(width) + size_t(x)];
    }
};

// The last presented frame, through GetFrontBufferData into a scratch surface.
inline bool ReadFrontBuffer(IDirect3DDevice9* device, int width, int height, TestImage* image) {
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(UINT(width), UINT(height), D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                   &surface, nullptr))) {
        return false;
    }
    bool ok = SUCCEEDED(device->GetFrontBufferData(0, surface));
    D3DLOCKED_RECT locked{};
    if (ok && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        image->width = width;
        image->height = height;
        image->argb.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                size_t(y) * size_t(locked.Pitch));
            for (int x = 0; x < width; ++x) image->argb[size_t(y) * size_t(width) + size_t(x)] = row[x];
        }
        surface->UnlockRect();
    } else {
        ok = false;
    }
    surface->Release();
    return ok;
}

inline std::string FailureFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unknown";
    auto folder = std::filesystem::temp_directory_path() / "gravonne-render-failures" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline void WritePpm(const std::string& path, const TestImage& image, const std::vector<bool>* marks = nullptr) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    for (size_t i = 0; i < image.argb.size(); ++i) {
        uint32_t c = image.argb[i];
        unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        if (marks && (*marks)[i]) {
            rgb[0] = 255;
            rgb[1] = 0;
            rgb[2] = 255;
        }
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

// A failed comparison: the message, and (when `save`) the frame and a diff marking the
// failing pixels written into the test's failure folder.
inline testing::AssertionResult MismatchFailure(const TestImage& image, const std::vector<bool>& marks,
                                                const char* text, bool save) {
    std::string where;
    if (save) {
        where = FailureFolder();
        WritePpm(where + "/actual.ppm", image);
        WritePpm(where + "/diff.ppm", image, &marks);
    }
    return testing::AssertionFailure() << text << (save ? " (images in " + where + ")" : "");
}

// Every pixel of [x0, x1) x [y0, y1) within `tolerance` of `expected` in each of R, G, B.
// `save` false skips writing the failure images (for the check that must fail).
inline testing::AssertionResult RegionIs(const TestImage& image, int x0, int y0, int x1, int y1, uint32_t expected,
                                         int tolerance, bool save = true) {
    if (x0 < 0 || y0 < 0 || x1 > image.width || y1 > image.height || x0 > x1 || y0 > y1) {
        return testing::AssertionFailure() << "region [" << x0 << "," << x1 << ")x[" << y0 << "," << y1
                                           << ") is not inside the " << image.width << " x " << image.height
                                           << " image";
    }
    int bad = 0;
    uint32_t firstBad = 0;
    int bx = -1, by = -1;
    std::vector<bool> marks(image.argb.size(), false);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint32_t c = image.at(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                int d = std::abs(int((c >> shift) & 0xFF) - int((expected >> shift) & 0xFF));
                if (d > tolerance) {
                    if (bad++ == 0) {
                        firstBad = c;
                        bx = x;
                        by = y;
                    }
                    marks[size_t(y) * size_t(image.width) + size_t(x)] = true;
                    break;
                }
            }
        }
    }
    if (bad == 0) return testing::AssertionSuccess();
    char text[256];
    std::snprintf(text, sizeof text, "%d pixels differ from %08X in [%d,%d)x[%d,%d); first (%d,%d) is %08X", bad,
                  expected, x0, x1, y0, y1, bx, by, firstBad);
    return MismatchFailure(image, marks, text, save);
}
