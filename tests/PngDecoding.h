#pragma once

// A PNG file read back by libpng, a decoder this project did not write, as
// strictly as it reads: every chunk's CRC, the deflate stream's checksum,
// nothing after the last chunk, and any warning, are failures. The tests
// compare what it decodes with the picture that was painted.

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Drawing.h"
#include "Paint.h"

struct DecodedPng {
    sim::Image picture;   // 8-bit RGB, as painted
    std::string problem;  // why the bytes are no such PNG; empty when they are
};

namespace png_decoding {

struct Source {
    std::string_view bytes;
    std::size_t at = 0;
    char problem[200] = "";
};

inline void read(png_structp png, png_bytep data, png_size_t size) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < size) png_error(png, "the file ends early");
    for (png_size_t i = 0; i < size; ++i) data[i] = png_byte(source->bytes[source->at + i]);
    source->at += size;
}

inline void fail(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->problem, sizeof source->problem, "%s", message);
    png_longjmp(png, 1);
}

// libpng recovers from what it only warns about: here it is a fault.
inline void warn(png_structp png, png_const_charp message) { fail(png, message); }

// Reads the picture; false with source.problem set when libpng refuses.
// Only trivially destructible objects live between libpng and setjmp.
inline bool decode(png_structp png, png_infop info, Source& source, sim::Image& picture) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, read);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_error(png, "not an 8-bit RGB picture without interlacing");
    }
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    const std::size_t stride = std::size_t(picture.width) * 3u;
    picture.rgb.resize(stride * std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        png_read_row(png, picture.rgb.data() + stride * std::size_t(y), nullptr);
    }
    png_read_end(png, nullptr);
    if (source.at != source.bytes.size()) png_error(png, "bytes after the last chunk");
    return true;
}

}  // namespace png_decoding

inline DecodedPng decodePng(std::string_view bytes) {
    png_decoding::Source source{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, png_decoding::fail,
                                             png_decoding::warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    DecodedPng decoded;
    if (!info) {
        decoded.problem = "libpng cannot start";
    } else if (!png_decoding::decode(png, info, source, decoded.picture)) {
        decoded.problem = source.problem;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

// The drawing painted afresh over its backdrop, as a frame's picture is.
inline sim::Image paintedAfresh(const sim::Drawing& drawing) {
    sim::Image picture = sim::makeBackdrop(drawing.canvasSize().X, drawing.canvasSize().Y);
    drawing.paintOnto(picture);
    return picture;
}

// Whether the PNG decodes to exactly that picture; says why not.
inline ::testing::AssertionResult decodesTo(std::string_view png, const sim::Image& expected) {
    const DecodedPng decoded = decodePng(png);
    if (!decoded.problem.empty()) return ::testing::AssertionFailure() << decoded.problem;
    const sim::Image& got = decoded.picture;
    if (got.width != expected.width || got.height != expected.height) {
        return ::testing::AssertionFailure()
               << "it is " << got.width << "x" << got.height << ", painted " << expected.width
               << "x" << expected.height;
    }
    for (std::size_t i = 0; i < got.rgb.size(); ++i) {
        if (got.rgb[i] != expected.rgb[i]) {
            const std::size_t pixel = i / 3;
            return ::testing::AssertionFailure()
                   << "the pixel at " << pixel % std::size_t(got.width) << ","
                   << pixel / std::size_t(got.width) << " is not as painted";
        }
    }
    return ::testing::AssertionSuccess();
}
