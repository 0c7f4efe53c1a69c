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

// Where each column of the picture adds up: the first of its small column's
// three sums. COLUMNS: where each small column begins in the picture.
std::vector<std::size_t> sumsOfColumns(const std::vector<int>& columns) {
    std::vector<std::size_t> sumOf(static_cast<std::size_t>(columns.back()));
    for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
        for (int column = columns[x]; column < columns[x + 1]; ++column) sumOf[column] = 3u * x;
    }
    return sumOf;
}

}  // namespace

sim::Image thumbnailOf(const sim::Image& picture, int width, int height) {
    if (picture.rgb.empty()) return {};
    sim::Image small = smallSizeOf(picture, width, height);
    small.rgb.resize(std::size_t(small.width) * std::size_t(small.height) * 3u);
    const std::vector<int> columns = cuts(picture.width, small.width);
    const std::vector<int> rows = cuts(picture.height, small.height);
    const std::vector<std::size_t> sumOf = sumsOfColumns(columns);
    const std::size_t stride = std::size_t(picture.width) * 3u;
    std::vector<std::uint64_t> sums(std::size_t(small.width) * 3u);
    std::uint8_t* out = small.rgb.data();
    for (int y = 0; y < small.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int row = rows[y]; row < rows[y + 1]; ++row) {
            const std::uint8_t* pixel = picture.rgb.data() + stride * std::size_t(row);
            for (std::size_t column = 0; column < sumOf.size(); ++column, pixel += 3) {
                std::uint64_t* sum = &sums[sumOf[column]];
                sum[0] += pixel[0];
                sum[1] += pixel[1];
                sum[2] += pixel[2];
            }
        }
        for (int x = 0; x < small.width; ++x) {
            const std::uint64_t count =
                std::uint64_t(rows[y + 1] - rows[y]) * std::uint64_t(columns[x + 1] - columns[x]);
            for (int channel = 0; channel < 3; ++channel) {
                *out++ = static_cast<std::uint8_t>((sums[3u * x + channel] + count / 2) / count);
            }
        }
    }
    return small;
}

}  // namespace host
