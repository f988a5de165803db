#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace gfx {

// The width and height a JPEG's frame header gives, found by walking its markers (tables,
// restart interval, application data, comments, padding between them) to the first frame; none
// unless that frame is one the decoder reads: baseline, extended or progressive Huffman, 8 bits a
// sample, 1, 3 or 4 components with sampling factors 1-4 and table numbers 0-3. Table contents are
// not checked: only a decode needs them.
std::optional<std::pair<int, int>> jpegSize(const std::uint8_t* data, std::size_t size);

}  // namespace gfx
