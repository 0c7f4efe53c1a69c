#include "Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host {

namespace {

// Where each of COUNT parts of SIZE begins, and the end of the last.
std::vector<int> cuts(int size, int count) {
    std::vector<int> at(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        at[static_cast<std::size_t>(i)] = static_cast<int>(std::int64_t{size} * i / count);
    }
    return at;
}

// The small copy's sides: the tighter of the two limits sets the scale.
sim::Image smallSizeOf(const sim::Image& picture, int width, int height) {
    sim::Image small;
    if (std::int64_t{picture.width} * height > std::int64_t{picture.height} * width) {
        small.width = std::min(width, picture.width);
        small.height = static_cast<int>(
            std::max<std::int64_t>(1, std::int64_t{picture.height} * small.width / picture.width));
    } else {
        small.height = std::min(height, picture.height);
        small.width = static_cast<int>(
            std::max<std::int64_t>(1, std::int64_t{picture.width} * small.height / picture.height));
    }
    return small;
}

// 16 bits hold the sum of 257 bytes.
constexpr int rowsIn16Bits = 257;

// Adds up the rows byte by byte into SUMS, at most rowsIn16Bits of them: a
// long run of the same additions, which the compiler makes wide.
void addUp(const sim::Image& picture, sim::Rows rows, std::vector<std::uint16_t>& sums) {
    const std::size_t stride = sums.size();
    const std::uint8_t* pixels = picture.rgb.data() + stride * std::size_t(rows.first);
    for (std::size_t i = 0; i < stride; ++i) sums[i] = pixels[i];
    for (int row = rows.first + 1; row < rows.end; ++row) {
        pixels += stride;
        for (std::size_t i = 0; i < stride; ++i) sums[i] += pixels[i];
    }
}

// Each small pixel of a small row, from the sums of its rows: the rounded
// mean of the pixels it covers. Returns where the next small row goes.
template <class Sum>
std::uint8_t* averaged(const std::vector<Sum>& sums, const std::vector<int>& columns,
                       sim::Rows rows, std::uint8_t* out) {
    for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
        std::uint64_t sum[3] = {0, 0, 0};
        for (int column = columns[x]; column < columns[x + 1]; ++column) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                sum[channel] += sums[3u * std::size_t(column) + channel];
            }
        }
        const std::uint64_t count =
            std::uint64_t(rows.end - rows.first) * std::uint64_t(columns[x + 1] - columns[x]);
        for (const std::uint64_t channelSum : sum) {
            // Dividing in 32 bits where the numbers fit is several times faster.
            const std::uint64_t rounded = channelSum + count / 2;
            *out++ = static_cast<std::uint8_t>(rounded >> 32 == 0
                                                   ? std::uint32_t(rounded) / std::uint32_t(count)
                                                   : rounded / count);
        }
    }
    return out;
}

}  // namespace

sim::Image thumbnailOf(const sim::Image& picture, int width, int height) {
    if (picture.rgb.empty()) return {};
    sim::Image small = smallSizeOf(picture, width, height);
    small.rgb.resize(std::size_t(small.width) * std::size_t(small.height) * 3u);
    const std::vector<int> columns = cuts(picture.width, small.width);
    const std::vector<int> rows = cuts(picture.height, small.height);
    const std::size_t stride = std::size_t(picture.width) * 3u;
    std::vector<std::uint16_t> rowSums(stride);
    std::vector<std::uint32_t> tallSums;
    std::uint8_t* out = small.rgb.data();
    for (int y = 0; y < small.height; ++y) {
        const sim::Rows along{rows[y], rows[y + 1]};
        if (along.end - along.first <= rowsIn16Bits) {
            addUp(picture, along, rowSums);
            out = averaged(rowSums, columns, along, out);
            continue;
        }
        tallSums.assign(stride, 0);
        for (int first = along.first; first < along.end; first += rowsIn16Bits) {
            addUp(picture, {first, std::min(along.end, first + rowsIn16Bits)}, rowSums);
            for (std::size_t i = 0; i < stride; ++i) tallSums[i] += rowSums[i];
        }
        out = averaged(tallSums, columns, along, out);
    }
    return small;
}

}  // namespace host
