/*
 * Turns a band of numbers into a grey image in two passes. The first collects and sorts the values
 * that count, to find the limits of the stretch; the second maps each pixel between those limits.
 * Both passes use Counts(), so a pixel left out of the limits is also the one drawn transparent.
 */
#include "ui/QuickLook.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

// NaN and infinities are left out even if the band names no nodata value; NaN would also break the
// ordering that the sort needs.
bool Counts(const RasterBand& band, double value) {
    return std::isfinite(value) && !(band.nodata && value == *band.nodata);
}

// The value below which `fraction` of `sorted` lie, by the nearest rank.
double Percentile(const std::vector<double>& sorted, double fraction) {
    // `sorted` must not be empty, or the size minus one would wrap around. With 101 values, 0.02
    // gives rank 2 and 0.98 gives rank 98.
    const auto rank = static_cast<std::size_t>(std::lround(fraction * (sorted.size() - 1)));
    return sorted[rank];
}

} // namespace

QImage QuickLookImage(const RasterBand& band) {
    // The sizes are tested first because a negative one would wrap when cast; the count must match
    // since the loops below index by width and height.
    if (band.width <= 0 || band.height <= 0 ||
        band.values.size() != static_cast<std::size_t>(band.width) * band.height) {
        return {};
    }
    std::vector<double> sorted;
    sorted.reserve(band.values.size());
    for (const double value : band.values) {
        if (Counts(band, value)) {
            sorted.push_back(value);
        }
    }
    if (sorted.empty()) {
        return {};
    }
    std::sort(sorted.begin(), sorted.end());
    const double low = Percentile(sorted, 0.02);
    const double high = Percentile(sorted, 0.98);
    // Equal limits, as in a band of one value, would divide by zero; a span of 1 draws that value
    // black.
    const double span = high > low ? high - low : 1;

    QImage image(band.width, band.height, QImage::Format_ARGB32);
    for (int y = 0; y < band.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < band.width; ++x) {
            const double value = band.values[static_cast<std::size_t>(y) * band.width + x];
            if (!Counts(band, value)) {
                line[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            // With limits 100 and 300, a value of 150 gives 0.25 and so grey 64; clamping keeps
            // outliers within 0 to 255.
            const int grey =
                static_cast<int>(std::lround(std::clamp((value - low) / span, 0.0, 1.0) * 255));
            line[x] = qRgba(grey, grey, grey, 255);
        }
    }
    return image;
}

} // namespace quarvel
