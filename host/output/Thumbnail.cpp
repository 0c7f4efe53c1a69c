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

}  // namespace

sim::Image thumbnailOf(const sim::Image& picture, int width, int height) {
    if (picture.rgb.empty()) return {};
    sim::Image small = smallSizeOf(picture, width, height);
    small.rgb.resize(std::size_t(small.width) * std::size_t(small.height) * 3u);
    const std::vector<int> columns = cuts(picture.width, small.width);
    const std::vector<int> rows = cuts(picture.height, small.height);
    const std::size_t stride = std::size_t(picture.width) * 3u;
    // A small row adds up its rows byte by byte first, a long run of the
    // same additions that the compiler makes wide; 16 bits hold the sum of
    // 257 rows, so a taller small row adds them up 257 rows at a time.
    constexpr int rowsIn16Bits = 257;
    std::vector<std::uint16_t> rowSums(stride);
    std::vector<std::uint32_t> sums(stride);
    std::uint8_t* out = small.rgb.data();
    for (int y = 0; y < small.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int first = rows[y]; first < rows[y + 1]; first += rowsIn16Bits) {
            std::fill(rowSums.begin(), rowSums.end(), 0);
            for (int row = first; row < std::min(rows[y + 1], first + rowsIn16Bits); ++row) {
                const std::uint8_t* pixels = picture.rgb.data() + stride * std::size_t(row);
                for (std::size_t i = 0; i < stride; ++i) rowSums[i] += pixels[i];
            }
            for (std::size_t i = 0; i < stride; ++i) sums[i] += rowSums[i];
        }
        // Then each small pixel adds up its columns.
        for (int x = 0; x < small.width; ++x) {
            std::uint64_t sum[3] = {0, 0, 0};
            for (int column = columns[x]; column < columns[x + 1]; ++column) {
                for (int channel = 0; channel < 3; ++channel) {
                    sum[channel] += sums[3u * std::size_t(column) + std::size_t(channel)];
                }
            }
            const std::uint64_t count =
                std::uint64_t(rows[y + 1] - rows[y]) * std::uint64_t(columns[x + 1] - columns[x]);
            for (int channel = 0; channel < 3; ++channel) {
                *out++ = static_cast<std::uint8_t>((sum[channel] + count / 2) / count);
            }
        }
    }
    return small;
}

}  // namespace host
