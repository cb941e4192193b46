/*
 * Builds an uncompressed single-level picture record from ARGB words, and loads such words from a
 * PNG through libpng's simplified API. PictureFromPng chains the two: ReadPng fills size and
 * pixels, PictureRecord serialises them. The caller's outputs are set only on success, and a null
 * error pointer just drops the message.
 */
#include "PictureWriter.h"

#include <png.h>

#include <cstring>

namespace picturewriter {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

} // namespace

std::vector<uint8_t> PictureRecord(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> r;
    r.reserve(20 + 4 * argb.size());
    Put32(r, width);
    Put32(r, height);
    Put32(r, 1);
    Put32(r, 0);
    Put32(r, kFormatA8R8G8B8);
    // The header's size decides how many pixels follow: missing ones are written as 0 and surplus
    // ones are ignored, so the record's length always matches its width and height.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        Put32(r, i < argb.size() ? argb[i] : 0);
    }
    return r;
}

bool ReadPng(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* argb,
             std::string* error) {
    png_image image;
    // libpng needs the structure zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) {
            *error = "cannot read the PNG file " + path + " (" + image.message + ")";
        }
        png_image_free(&image);
        return false;
    }
    // Checked before the pixel buffer is allocated, which caps it at 4096 x 4096 x 4 bytes, 64 MB.
    if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide) {
        if (error) {
            *error = "the PNG file " + path + " is " + std::to_string(image.width) + " x " +
                     std::to_string(image.height) + " pixels (1 to 4096 on a side)";
        }
        png_image_free(&image);
        return false;
    }
    // BGRA bytes are the little-endian ARGB word of each pixel.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        if (error) {
            *error = "cannot read the PNG file " + path + " (" + image.message + ")";
        }
        png_image_free(&image);
        return false;
    }
    *width = image.width;
    *height = image.height;
    argb->resize(static_cast<size_t>(image.width) * image.height);
    // Bytes 40 80 FF FF become 0xFFFF8040. Building the word by shifts keeps this independent of
    // the host's byte order.
    for (size_t i = 0; i < argb->size(); ++i) {
        const uint8_t* p = &bytes[4 * i];
        (*argb)[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    return true;
}

bool PictureFromPng(const std::string& path, std::vector<uint8_t>* record, std::string* error) {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    if (!ReadPng(path, &width, &height, &argb, error)) {
        return false;
    }
    *record = PictureRecord(width, height, argb);
    return true;
}

} // namespace picturewriter
