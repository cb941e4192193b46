// pngshrink: makes a screenshot small enough for the README. Reads a PNG, scales it down
// by box filtering to at most WIDTH pixels across (keeping its shape), drops the alpha
// channel and writes it with the strongest compression. When the file is still larger
// than MAX-BYTES it tries again at four fifths of the width, down to 160 pixels.
//
//   pngshrink INPUT.png OUTPUT.png WIDTH MAX-BYTES
//
// Built by scripts/screenshots.sh into the build folder (gcc, libpng).
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

// The pixel block comes from malloc and is freed by whoever holds the picture; a null rgb marks a
// failed allocation.
typedef struct {
    int width, height;
    unsigned char* rgb; // 3 bytes a pixel, rows top to bottom
} Picture;

// Returns 1 with a pixel block the caller must free, or 0 with nothing to free.
static int read_png(const char* path, Picture* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = p ? png_create_info_struct(p) : 0;
    png_bytep* rows = 0;
    out->rgb = 0;
    // libpng reports errors by jumping back to this setjmp, and the png_error calls below use the
    // same way out. The null tests come first because setjmp needs a valid p.
    if (!p || !info || setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, 0);
        free(rows);
        free(out->rgb);
        out->rgb = 0;
        fclose(f);
        return 0;
    }
    png_init_io(p, f);
    png_read_info(p, info);
    // Together these turn palette, grey, 16-bit and transparent images into plain 8-bit RGB. They
    // must be set before png_read_update_info, which makes the row size below describe the
    // converted rows.
    png_set_expand(p);
    png_set_strip_16(p);
    png_set_strip_alpha(p);
    png_set_gray_to_rgb(p);
    png_read_update_info(p, info);
    out->width = (int)png_get_image_width(p, info);
    out->height = (int)png_get_image_height(p, info);
    // Makes sure a row fills exactly its share of the block: at 1000 pixels across, 3000 bytes.
    if (png_get_rowbytes(p, info) != (size_t)out->width * 3) png_error(p, "unexpected pixel layout");
    out->rgb = malloc((size_t)out->width * out->height * 3);
    rows = malloc(sizeof(png_bytep) * (size_t)out->height);
    if (!out->rgb || !rows) png_error(p, "out of memory");
    for (int y = 0; y < out->height; ++y) rows[y] = out->rgb + (size_t)y * out->width * 3;
    png_read_image(p, rows);
    png_read_end(p, 0);
    png_destroy_read_struct(&p, &info, 0);
    free(rows);
    fclose(f);
    return 1;
}

// Each output pixel is the mean of the source pixels its area covers.
static Picture scale_down(const Picture* in, int width) {
    Picture out = {in->width, in->height, 0};
    // Never enlarges: at a width equal to or above the source's, each box is one pixel and the
    // result is a copy.
    if (width < in->width) {
        out.width = width;
        // 1920 x 1080 at width 800 gives 1080 * 800 / 1920 = 450. A very flat picture keeps at
        // least one row.
        out.height = (int)((long)in->height * width / in->width);
        if (out.height < 1) out.height = 1;
    }
    out.rgb = malloc((size_t)out.width * out.height * 3);
    if (!out.rgb) return out;
    for (int y = 0; y < out.height; ++y) {
        const int y0 = (int)((long)y * in->height / out.height);
        int y1 = (int)((long)(y + 1) * in->height / out.height);
        if (y1 <= y0) y1 = y0 + 1;
        for (int x = 0; x < out.width; ++x) {
            // One box ends where the next begins, so no source pixel is skipped or counted twice:
            // 10 columns scaled to 4 split at 0, 2, 5, 7 and 10.
            const int x0 = (int)((long)x * in->width / out.width);
            int x1 = (int)((long)(x + 1) * in->width / out.width);
            if (x1 <= x0) x1 = x0 + 1;
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* row = in->rgb + ((size_t)sy * in->width + x0) * 3;
                for (int sx = x0; sx < x1; ++sx, row += 3) {
                    sum[0] += row[0];
                    sum[1] += row[1];
                    sum[2] += row[2];
                }
            }
            const unsigned long n = (unsigned long)(y1 - y0) * (x1 - x0);
            unsigned char* o = out.rgb + ((size_t)y * out.width + x) * 3;
            // Adding half of n rounds to the nearest value: a sum of 11 over 4 pixels gives 13 / 4
            // = 3, not 2.
            for (int c = 0; c < 3; ++c) o[c] = (unsigned char)((sum[c] + n / 2) / n);
        }
    }
    return out;
}

static int write_png(const char* path, const Picture* pic) {
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
    png_infop info = p ? png_create_info_struct(p) : 0;
    if (!p || !info || setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        fclose(f);
        return 0;
    }
    png_init_io(p, f);
    png_set_compression_level(p, 9);
    // Lets libpng pick a filter for each row, which usually packs better than one fixed filter.
    png_set_filter(p, 0, PNG_ALL_FILTERS);
    png_set_IHDR(p, info, (png_uint_32)pic->width, (png_uint_32)pic->height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (int y = 0; y < pic->height; ++y) png_write_row(p, pic->rgb + (size_t)y * pic->width * 3);
    png_write_end(p, 0);
    png_destroy_write_struct(&p, &info);
    // Buffered data may reach the disk only at this point, so a failed close counts as a failed
    // write.
    return fclose(f) == 0;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: pngshrink INPUT.png OUTPUT.png WIDTH MAX-BYTES\n");
        return 2;
    }
    int width = atoi(argv[3]);
    const long limit = atol(argv[4]);
    Picture in;
    // Text that is no number reads as 0 and is refused here. The file is read last, so bad numbers
    // leave nothing to free.
    if (width < 1 || limit < 1 || !read_png(argv[1], &in)) {
        fprintf(stderr, "pngshrink: cannot read %s\n", argv[1]);
        return 1;
    }
    for (;;) {
        // Each try starts from the full picture, so the loss of repeated scaling does not add up.
        Picture out = scale_down(&in, width);
        const int ok = out.rgb && write_png(argv[2], &out);
        free(out.rgb);
        struct stat st;
        if (!ok || stat(argv[2], &st) != 0) {
            fprintf(stderr, "pngshrink: cannot write %s\n", argv[2]);
            free(in.rgb);
            return 1;
        }
        if (st.st_size <= limit) {
            printf("%s: %dx%d, %ld bytes\n", argv[2], out.width, out.height, (long)st.st_size);
            break;
        }
        // This width has just been tried, so the program gives up; the last, too large output
        // stays on disk.
        if (width <= 160) {
            fprintf(stderr, "pngshrink: %s stays above %ld bytes\n", argv[2], limit);
            free(in.rgb);
            return 1;
        }
        // From 1000 the widths run 800, 640, 512, 409, 327, 261, 208, 166 and 132. The test above
        // sees the width before it shrinks, so the last try can fall below 160.
        width = width * 4 / 5;
    }
    free(in.rgb);
    return 0;
}
