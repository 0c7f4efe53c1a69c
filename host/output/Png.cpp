#include "Png.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace host {

namespace {

void putBigEndian(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

unsigned char* bytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// Makes CHUNK, whose data lies between 8 bytes of room and 4, a whole chunk
// of that type: its length, its type and data, and the CRC of both.
void seal(std::string& chunk, const char (&type)[5]) {
    unsigned char* bytes = bytesOf(chunk);
    const std::size_t size = chunk.size() - 12;
    putBigEndian(bytes, static_cast<std::uint32_t>(size));
    std::memcpy(bytes + 4, type, 4);
    putBigEndian(bytes + 8 + size, static_cast<std::uint32_t>(crc32(0, bytes + 4, uInt(size + 4))));
}

std::string chunkOf(const char (&type)[5], const unsigned char* data, std::size_t size) {
    std::string chunk(12 + size, '\0');
    if (size > 0) std::memcpy(bytesOf(chunk) + 8, data, size);
    seal(chunk, type);
    return chunk;
}

void put(const ByteWriter& out, const std::string& bytes) { out(bytes.data(), bytes.size()); }

}  // namespace

PngEncoder::PngEncoder() : stream_(std::make_unique<z_stream_s>()) {
    // Raw deflate: the stream's header and checksum go around the pieces.
    // Level 1 and the default window: a frame compresses to about a tenth
    // of its pixels, several times faster than at zlib's default.
    const int status = deflateInit2(stream_.get(), 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    if (status != Z_OK) throw std::runtime_error("zlib cannot start");
}

PngEncoder::~PngEncoder() { deflateEnd(stream_.get()); }

void PngEncoder::write(const sim::Image& picture, const std::vector<BandKey>& keys,
                       const ByteWriter& out) {
    if (picture.width != width_ || picture.height != height_) {
        kept_.clear();
        width_ = picture.width;
        height_ = picture.height;
    }
    const int bands = bandsOf(picture.height);
    kept_.resize(static_cast<std::size_t>(bands));

    constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out(signature, sizeof signature);
    unsigned char header[13];
    putBigEndian(header, static_cast<std::uint32_t>(picture.width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(picture.height));
    header[8] = 8;   // bits per sample
    header[9] = 2;   // RGB
    header[10] = 0;  // deflate
    header[11] = 0;  // filtered row by row
    header[12] = 0;  // not interlaced
    put(out, chunkOf("IHDR", header, sizeof header));

    // The deflate stream: its header (a 32 KB window, the fastest level),
    // the bands' pieces, and the checksum of all their rows.
    constexpr unsigned char streamHeader[2] = {0x78, 0x01};
    put(out, chunkOf("IDAT", streamHeader, sizeof streamHeader));
    uLong adler = adler32(0, nullptr, 0);
    for (int band = 0; band < bands; ++band) {
        // With no keys, a band like no other: made, and not kept.
        const Piece& piece = keys.empty()
                                 ? (made_ = deflated(picture, band))
                                 : pieceOf(picture, band, keys[static_cast<std::size_t>(band)]);
        put(out, piece.chunk);
        adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.size));
    }
    unsigned char checksum[4];
    putBigEndian(checksum, static_cast<std::uint32_t>(adler));
    put(out, chunkOf("IDAT", checksum, sizeof checksum));
    put(out, chunkOf("IEND", nullptr, 0));
}

const PngEncoder::Piece& PngEncoder::pieceOf(const sim::Image& picture, int band,
                                             const BandKey& key) {
    Kept& kept = kept_[static_cast<std::size_t>(band)];
    if (key.empty()) {
        if (!kept.backdrop) kept.backdrop = deflated(picture, band);
        return *kept.backdrop;
    }
    if (!kept.last || kept.key != key) {
        kept.last.reset();  // until the new piece is whole
        kept.last = deflated(picture, band);
        kept.key = key;
    }
    return *kept.last;
}

PngEncoder::Piece PngEncoder::deflated(const sim::Image& picture, int band) {
    // Each row goes in with its filter byte, 2 ("up"): the difference from
    // the row above, which is mostly zero.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3u;
    const int first = band * bandRows;
    const int end = std::min(picture.height, first + bandRows);
    rows_.resize((stride + 1) * static_cast<std::size_t>(end - first));
    unsigned char* row = rows_.data();
    for (int y = first; y < end; ++y, row += stride + 1) {
        const std::uint8_t* pixels = picture.rgb.data() + stride * static_cast<std::size_t>(y);
        row[0] = 2;
        if (y == 0) {
            std::memcpy(row + 1, pixels, stride);
        } else {
            const std::uint8_t* above = pixels - stride;
            for (std::size_t i = 0; i < stride; ++i) {
                row[i + 1] = static_cast<unsigned char>(pixels[i] - above[i]);
            }
        }
    }

    Piece piece;
    piece.size = rows_.size();
    piece.adler = static_cast<std::uint32_t>(adler32(1, rows_.data(), uInt(piece.size)));

    // A piece on its own: deflate starts afresh, and a piece ends on a byte
    // (a sync flush) so that any other may follow it; the last band's ends
    // the stream.
    z_stream& stream = *stream_;
    deflateReset(&stream);
    const bool last = band + 1 == bandsOf(picture.height);
    std::string& chunk = deflating_;
    chunk.resize(12 + deflateBound(&stream, piece.size) + 16);
    stream.next_in = rows_.data();
    stream.avail_in = static_cast<uInt>(piece.size);
    std::size_t written = 0;
    int status = Z_OK;
    do {
        if (chunk.size() - 12 - written < 64) chunk.resize(chunk.size() * 2);
        stream.next_out = bytesOf(chunk) + 8 + written;
        stream.avail_out = static_cast<uInt>(chunk.size() - 12 - written);
        status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (status == Z_STREAM_ERROR) throw std::runtime_error("zlib failed");
        written = chunk.size() - 12 - stream.avail_out;
    } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    // Kept pieces take only their bytes: a band may compress to a hundredth
    // of the room it was given.
    piece.chunk.assign(chunk, 0, 12 + written);
    seal(piece.chunk, "IDAT");
    return piece;
}

void writePng(const sim::Image& picture, const ByteWriter& out) {
    PngEncoder().write(picture, {}, out);
}

}  // namespace host
