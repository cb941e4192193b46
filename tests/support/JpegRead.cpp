/*
 * Decodes a JPEG through libjpeg into tightly packed RGB rows. A fatal libjpeg error jumps back
 * into DecodeJpeg, which releases the decoder and the file and returns false.
 */
#include "JpegRead.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {
// base must stay the first member: OnError casts the pointer to it back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that error_exit never returns, hence the jump.
void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
} // namespace

bool DecodeJpeg(const std::string& path, DecodedJpeg* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return false;
    }
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Set after the header, which fills in the defaults, and before decompression starts, which
    // fixes the output format.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
    while (info.output_scanline < info.output_height) {
        // With width 4, scanline 2 starts at byte 2 * 4 * 3 = 24. jpeg_read_scanlines advances
        // output_scanline, which ends the loop.
        JSAMPROW row = out->rgb.data() + static_cast<size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}
