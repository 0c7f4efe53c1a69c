#include "Png.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace host {

namespace {

void putBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// A chunk: its length, its type and data, and the CRC of both.
void writeChunk(const ByteWriter& out, const char (&type)[5], const std::uint8_t* data,
                std::uint32_t size) {
    std::uint8_t head[8];
    putBigEndian(head, size);
    std::memcpy(head + 4, type, 4);
    std::uint8_t tail[4];
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, size);
    putBigEndian(tail, static_cast<std::uint32_t>(crc));
    out(head, sizeof head);
    if (size > 0) out(data, size);
    out(tail, sizeof tail);
}

// Ends the deflate stream however the encoding ends.
struct Deflater {
    z_stream stream{};
    Deflater() {
        // Level 1 and the default window: a frame compresses to about a
        // tenth of its pixels, several times faster than at zlib's default.
        const int status = deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        if (status == Z_MEM_ERROR) throw std::bad_alloc();
        if (status != Z_OK) throw std::runtime_error("zlib cannot start");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

}  // namespace

void writePng(const sim::Image& picture, const ByteWriter& out) {
    constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out(signature, sizeof signature);

    std::uint8_t header[13];
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(picture.height));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // filtered row by row
    header[12] = 0;  // not interlaced
    writeChunk(out, "IHDR", header, sizeof header);

    // Each row goes in with its filter byte, 2 ("up"): the difference from
    // the row above, which is mostly zero.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3u;
    std::vector<std::uint8_t> row(stride + 1);
    row[0] = 2;
    std::vector<std::uint8_t> compressed(std::size_t{1} << 16);
    Deflater deflater;
    z_stream& stream = deflater.stream;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* pixels = picture.rgb.data() + stride * static_cast<std::size_t>(y);
        if (y == 0) {
            std::memcpy(row.data() + 1, pixels, stride);
        } else {
            const std::uint8_t* above = pixels - stride;
            for (std::size_t i = 0; i < stride; ++i) {
                row[i + 1] = static_cast<std::uint8_t>(pixels[i] - above[i]);
            }
        }
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == picture.height ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = compressed.data();
            stream.avail_out = static_cast<uInt>(compressed.size());
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
            const auto size = static_cast<std::uint32_t>(compressed.size() - stream.avail_out);
            if (size > 0) writeChunk(out, "IDAT", compressed.data(), size);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    writeChunk(out, "IEND", nullptr, 0);
}

std::string pngOf(const sim::Image& picture) {
    std::string png;
    writePng(picture, [&png](const void* data, std::size_t size) {
        png.append(static_cast<const char*>(data), size);
    });
    return png;
}

}  // namespace host
