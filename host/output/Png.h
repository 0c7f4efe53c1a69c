#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OutputFolder.h"
#include "Paint.h"

struct z_stream_s;

namespace host {

// Encodes pictures as 8-bit RGB PNG, a band of sixteen rows at a time. Every
// row is filtered against the one above it (a frame is mostly rows of flat
// colour much like the row above) and each band is deflated at zlib's
// fastest level as a piece of its own, in an IDAT chunk of its own, so that
// a band that looks as it did in an earlier picture of the same size reuses
// that picture's piece, bytes, CRC and checksum, rather than being filtered
// and compressed again. Of the frames of a run, most bands are the backdrop
// and most others are as in the frame before. The same picture gives the
// same bytes on every run and every platform.
class PngEncoder {
public:
    static constexpr int bandRows = 16;

    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // What a band's pixels are: a text that only a band of the same pixels
    // has at that place in a picture of that size, taking in the row above
    // it (its rows are filtered against that row). An empty text is the
    // backdrop's.
    using BandKey = std::string;

    // Writes the picture's PNG, handing the bytes to `out` as they are made,
    // so that no second copy of the picture is ever held. KEYS has a key for
    // each band, or is empty when none is known. Keeps the pieces of this
    // picture's bands and of the backdrop's for the next picture of its
    // size. Throws std::bad_alloc when zlib has no memory, and whatever `out`
    // throws.
    void write(const sim::Image& picture, const std::vector<BandKey>& keys, const ByteWriter& out);

    // How many bands a picture of that height has.
    static int bandsOf(int height) { return (height + bandRows - 1) / bandRows; }

private:
    // A band deflated: its IDAT chunk, and the checksum and size of the
    // filtered rows it holds.
    struct Piece {
        std::string chunk;
        std::uint32_t adler = 1;
        std::size_t size = 0;
    };
    struct Kept {
        std::optional<Piece> backdrop;
        std::string key;  // of `last`
        std::optional<Piece> last;
    };

    // Band's piece, as kept for its key, made anew when the key is new.
    const Piece& pieceOf(const sim::Image& picture, int band, const BandKey& key);
    Piece deflated(const sim::Image& picture, int band);

    std::unique_ptr<z_stream_s> stream_;
    std::vector<unsigned char> rows_;  // a band's rows, filtered
    std::string deflating_;            // a band's chunk as it is made
    Piece made_;                       // a piece not to be kept
    int width_ = 0;                    // the size of the pictures kept
    int height_ = 0;
    std::vector<Kept> kept_;  // by band
};

// The picture's PNG, its bands' pieces not kept: for a picture met once.
void writePng(const sim::Image& picture, const ByteWriter& out);

}  // namespace host
