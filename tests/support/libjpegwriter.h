#pragma once

// JPEGs written by libjpeg itself, row by row, for the colour spaces and
// modes the program's encoder does not write (grey, CMYK, progressive,
// arithmetic coding) and for pictures too large to hold whole. Tests that
// include this link JPEG::JPEG.

#include <QByteArray>

#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace zav::test {

struct LibjpegOptions {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    int quality = 95;
    bool progressive = false;
    bool arithmetic = false;
};

// `fillRow(y, row)` writes row y's samples (width x components bytes).
inline QByteArray libjpegWrite(int width, int height, const LibjpegOptions& options,
                               const std::function<void(int y, unsigned char* row)>& fillRow)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = options.components;
    c.in_color_space = options.space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&c);
    c.arith_code = options.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * std::size_t(options.components));
    while (c.next_scanline < c.image_height) {
        fillRow(int(c.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

}  // namespace zav::test
