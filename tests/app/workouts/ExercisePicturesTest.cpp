// The package's exercise pictures, exercise icons and AirPlay help pictures are the same in every
// language: they carry no words nor numbers, only one emblem.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"

namespace {

// The separate light marks of a picture (white strokes over its colour) of at least `least`
// pixels: a word or a number is a mark per letter or digit.
int lightMarks(const gfx::Image& image, int least) {
    const int w = image.pixelWidth(), h = image.pixelHeight();
    const std::vector<std::uint8_t> rgba = image.rgba();
    std::vector<std::uint8_t> light(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < light.size(); ++i) {
        const double luminance =
            0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2];
        light[i] = luminance > 228;
    }
    int marks = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!light[std::size_t(start)]) continue;
        int size = 0;
        light[std::size_t(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            const int x = at % w, y = at / w;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const auto next = std::size_t(ny * w + nx);
                if (!light[next]) continue;
                light[next] = 0;
                stack.push_back(int(next));
            }
        }
        marks += size >= least;
    }
    return marks;
}

TEST(ExercisePictures, CarryNoWordsNorNumbers) {
    const auto bundle = base::Bundle::main();
    ASSERT_TRUE(bundle);
    const std::string folder = bundle->resourcePath();
    std::vector<std::string> pictures;
    for (const auto& name : base::files::list(folder)) {
        const bool exercise = name.starts_with("i_") && name.ends_with(".jpg");
        const bool icon = name.starts_with("icon_") && name.ends_with(".jpg");
        const bool airPlay = name.find("_airPlay") != std::string::npos;
        if (exercise || icon || airPlay) pictures.push_back(name);
    }
    ASSERT_GE(pictures.size(), 27u + 30u + 6u);
    for (const auto& name : pictures) {
        SCOPED_TRACE(name);
        const auto image = gfx::Image::fromFileDecoded(base::files::join(folder, name));
        ASSERT_TRUE(image);
        EXPECT_LE(lightMarks(*image, 4), 1);
    }
}

}  // namespace
