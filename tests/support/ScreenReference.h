#pragma once

// Screens against stored reference images. Header only: the test executables that use it link
// the drawing libraries, the shared test support does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "platform/ui/TestDriver.h"

namespace testsupport {

// Screens are compared in blocks of 8x8 pixels by their mean colour, so that text rasterised a
// little differently on another machine still matches while a moved or missing label, dot or
// picture does not.
inline constexpr int kReferenceBlock = 8;
inline constexpr double kReferenceBlockTolerance = 40.0 / 255;  // per channel, on a block's mean
inline constexpr double kReferenceBlockShare = 0.002;  // blocks past the tolerance that may differ

inline std::vector<double> referenceBlockMeans(const gfx::Image& image, int& columns, int& rows) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    columns = (w + kReferenceBlock - 1) / kReferenceBlock;
    rows = (h + kReferenceBlock - 1) / kReferenceBlock;
    std::vector<double> sums(std::size_t(columns * rows) * 3, 0),
        counts(std::size_t(columns * rows), 0);
    const auto rgba = image.rgba();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t b =
                std::size_t((y / kReferenceBlock) * columns + x / kReferenceBlock);
            const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const double a = p[3] / 255.0;  // over black, as the screen is
            for (int c = 0; c < 3; ++c) sums[b * 3 + std::size_t(c)] += p[c] / 255.0 * a;
            counts[b] += 1;
        }
    for (std::size_t b = 0; b < counts.size(); ++b)
        for (int c = 0; c < 3; ++c) sums[b * 3 + std::size_t(c)] /= counts[b];
    return sums;
}

// Compares a screen (the key window, or a PNG another process wrote) with <folder>/<name>.png;
// with CORVANA_UPDATE_REFERENCES=1 writes it instead. A mismatch leaves the screen as
// "<name>.actual.png" in the test's Documents.
inline ::testing::AssertionResult matchesReference(const std::shared_ptr<gfx::Image>& shot,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name) {
    namespace fs = std::filesystem;
    if (!shot) return ::testing::AssertionFailure() << "nothing to take a screenshot of";
    const fs::path reference = folder / (name + ".png");
    if (const char* update = std::getenv("CORVANA_UPDATE_REFERENCES");
        update && std::string(update) == "1") {
        fs::create_directories(folder);
        if (auto status = shot->writePng(reference.string(), gfx::PngCompression::Small); !status)
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "rewrote " << reference;
    }
    const fs::path actual = fs::path(base::files::documentsPath()) / (name + ".actual.png");
    auto keepActual = [&] {
        fs::create_directories(actual.parent_path());
        (void)shot->writePng(actual.string());
        return actual.string();
    };
    if (!fs::exists(reference))
        return ::testing::AssertionFailure()
               << "no reference image " << reference << "; make it with CORVANA_UPDATE_REFERENCES=1"
               << " and look at it before committing (this run's screen: " << keepActual() << ")";
    auto expected = gfx::Image::fromFileDecoded(reference.string());
    if (!expected)
        return ::testing::AssertionFailure() << "unreadable reference image " << reference;
    if (expected->pixelWidth() != shot->pixelWidth() ||
        expected->pixelHeight() != shot->pixelHeight())
        return ::testing::AssertionFailure()
               << name << ": the screen is " << shot->pixelWidth() << "x" << shot->pixelHeight()
               << ", the reference " << expected->pixelWidth() << "x" << expected->pixelHeight()
               << " (screen kept as " << keepActual() << ")";
    int columns = 0, rows = 0;
    const auto want = referenceBlockMeans(*expected, columns, rows);
    const auto got = referenceBlockMeans(*shot, columns, rows);
    int differing = 0, firstX = -1, firstY = -1;
    double worst = 0;
    for (std::size_t b = 0; b < want.size() / 3; ++b) {
        double diff = 0;
        for (std::size_t c = 0; c < 3; ++c)
            diff = std::max(diff, std::abs(want[b * 3 + c] - got[b * 3 + c]));
        worst = std::max(worst, diff);
        if (diff <= kReferenceBlockTolerance) continue;
        if (differing++ == 0) {
            firstX = int(b % std::size_t(columns)) * kReferenceBlock;
            firstY = int(b / std::size_t(columns)) * kReferenceBlock;
        }
    }
    if (differing > int(kReferenceBlockShare * columns * rows))
        return ::testing::AssertionFailure()
               << name << ": " << differing << " of " << columns * rows
               << " 8x8 blocks differ from the reference (first at pixel " << firstX << ","
               << firstY << ", worst by " << int(worst * 255) << "/255); screen kept as "
               << keepActual();
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matchesReference(const ui::TestDriver& driver,
                                                   const std::filesystem::path& folder,
                                                   const std::string& name) {
    return matchesReference(driver.screenshot(), folder, name);
}

}  // namespace testsupport
