#include "Resample.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// How the source pixels 0..sourceSize-1 along one axis fall on the target pixels 0..size-1. In
// units of 1/size of a source pixel, source pixel i spans [i * size, (i + 1) * size) and target
// pixel t spans [t * sourceSize, (t + 1) * sourceSize): each target pixel covers sourceSize units
// in all, of at most ceil(sourceSize / size) + 1 source pixels. Spans are listed by target pixel.
struct Span {
    int first = 0; // the first source pixel under the target pixel
    int count = 0; // how many source pixels it covers
};

struct AxisWeights {
    std::vector<Span> spans;            // per target pixel
    std::vector<std::uint32_t> weights; // per target pixel, `count` of them from `offset`
    std::vector<std::size_t> offsets;   // where each target pixel's weights begin
    std::uint32_t total = 0;            // the weights of one target pixel add up to this
};

AxisWeights axisWeights(int sourceSize, int size) {
    AxisWeights axis;
    axis.total = static_cast<std::uint32_t>(sourceSize);
    axis.spans.resize(static_cast<std::size_t>(size));
    axis.offsets.resize(static_cast<std::size_t>(size));
    for (int t = 0; t < size; ++t) {
        const std::int64_t begin = static_cast<std::int64_t>(t) * sourceSize;
        const std::int64_t end = begin + sourceSize;
        const int first = static_cast<int>(begin / size);
        const int last = static_cast<int>((end - 1) / size);
        axis.spans[static_cast<std::size_t>(t)] = {first, last - first + 1};
        axis.offsets[static_cast<std::size_t>(t)] = axis.weights.size();
        for (int i = first; i <= last; ++i) {
            const std::int64_t from = std::max(begin, static_cast<std::int64_t>(i) * size);
            const std::int64_t to = std::min(end, static_cast<std::int64_t>(i + 1) * size);
            axis.weights.push_back(static_cast<std::uint32_t>(to - from));
        }
    }
    return axis;
}

} // namespace

RgbImage scaleDownByArea(const RgbImage& source, int width, int height) {
    if (width < 1 || height < 1 || width > source.width || height > source.height)
        return {};
    if (width == source.width && height == source.height)
        return source;
    const AxisWeights across = axisWeights(source.width, width);
    const AxisWeights down = axisWeights(source.height, height);
    // Per target pixel of a row and channel, the weighted sum of the source pixels under it. One
    // source row across a target pixel comes to at most 255 * source.width (32 bits); down the
    // rows, to at most 255 * source.width * source.height, beyond 32 bits for the largest pictures
    // the decoder accepts.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(width) * 3);
    const std::uint64_t total = static_cast<std::uint64_t>(across.total) * down.total;
    RgbImage scaled(width, height);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const Span rows = down.spans[static_cast<std::size_t>(y)];
        const std::uint32_t* rowWeight = &down.weights[down.offsets[static_cast<std::size_t>(y)]];
        for (int k = 0; k < rows.count; ++k) {
            const Pixel* row = &source.pixels[static_cast<std::size_t>(rows.first + k) *
                                              static_cast<std::size_t>(source.width)];
            for (int x = 0; x < width; ++x) {
                const Span columns = across.spans[static_cast<std::size_t>(x)];
                const std::uint32_t* weight =
                    &across.weights[across.offsets[static_cast<std::size_t>(x)]];
                std::uint32_t r = 0, g = 0, b = 0;
                for (int j = 0; j < columns.count; ++j) {
                    const Pixel p = row[columns.first + j];
                    r += weight[j] * static_cast<std::uint32_t>(redOf(p));
                    g += weight[j] * static_cast<std::uint32_t>(greenOf(p));
                    b += weight[j] * static_cast<std::uint32_t>(blueOf(p));
                }
                std::uint64_t* sum = &sums[static_cast<std::size_t>(x) * 3];
                sum[0] += static_cast<std::uint64_t>(rowWeight[k]) * r;
                sum[1] += static_cast<std::uint64_t>(rowWeight[k]) * g;
                sum[2] += static_cast<std::uint64_t>(rowWeight[k]) * b;
            }
        }
        for (int x = 0; x < width; ++x) {
            const std::uint64_t* sum = &sums[static_cast<std::size_t>(x) * 3];
            const auto level = [total](std::uint64_t s) {
                return static_cast<int>((s + total / 2) / total);
            };
            scaled.set(x, y, rgbPixel(level(sum[0]), level(sum[1]), level(sum[2])));
        }
    }
    return scaled;
}
