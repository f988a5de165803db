#include "platform/gfx/PngEncoder.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/base/Log.h"
#include "platform/gfx/Bitmap.h"

namespace gfx::detail {

namespace {

constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kFastLevel = 1;  // ISA-L's
constexpr std::size_t kFastLevelBuffer = ISAL_DEF_LVL1_DEFAULT;
constexpr int kSmallLevel = 12;  // libdeflate's
// A chunk's length must stay below 2^31.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
// Scratch of up to this size stays with its thread for the next frame; larger is let go.
constexpr std::size_t kKeptScratch = std::size_t(16) << 20;

enum Filter : std::uint8_t { None, Sub, Up, Average, Paeth };

// Uninitialised bytes, reused from one encoding to the next on the same thread.
class Scratch {
  public:
    std::uint8_t* get(std::size_t size) {
        if (size > capacity_) {
            bytes_.reset(new (std::nothrow) std::uint8_t[size]);
            capacity_ = bytes_ ? size : 0;
        }
        return bytes_.get();
    }
    std::uint8_t* data() const { return bytes_.get(); }
    void trim() {
        if (capacity_ > kKeptScratch) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

  private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using CompressorPtr = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

struct ThreadState {
    Scratch rows;       // filtered rows, each after its filter byte: deflate's input
    Scratch packed;     // deflate's output
    Scratch work;       // Small: two unfiltered rows and one row's filter candidates
    Scratch fastLevel;  // Fast: the compressor's tables

    void trim() {
        rows.trim();
        packed.trim();
        work.trim();
        fastLevel.trim();
    }
};

ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

// One row of pixels as RGB or straight RGBA; false when an RGB row meets a translucent pixel.
bool packRow(const std::uint32_t* px, int width, int channels, std::uint8_t* out) {
    if (channels == 4) {
        for (int x = 0; x < width; ++x) unpremultiply(px[x], out + 4 * x);
        return true;
    }
    std::uint32_t alpha = 0xFF000000;
    for (int x = 0; x < width; ++x) {
        alpha &= px[x];
        out[3 * x] = std::uint8_t(px[x] >> 16);
        out[3 * x + 1] = std::uint8_t(px[x] >> 8);
        out[3 * x + 2] = std::uint8_t(px[x]);
    }
    return alpha == 0xFF000000;
}

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// `row` filtered against `prev` (zeros above the first row); bytes of a pixel apart by `bpp`.
void filterRow(Filter f, const std::uint8_t* row, const std::uint8_t* prev, std::size_t size,
               std::size_t bpp, std::uint8_t* out) {
    for (std::size_t i = 0; i < size; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        const int predicted = f == Sub       ? a
                              : f == Up      ? b
                              : f == Average ? (a + b) / 2
                              : f == Paeth   ? paeth(a, b, c)
                                             : 0;
        out[i] = std::uint8_t(row[i] - predicted);
    }
}

// The usual heuristic: the filter whose residuals, read as signed bytes, sum smallest.
void filterBest(const std::uint8_t* row, const std::uint8_t* prev, std::size_t size,
                std::size_t bpp, std::uint8_t* candidate, std::uint8_t* out) {
    std::uint64_t best = UINT64_MAX;
    for (Filter f : {None, Sub, Up, Average, Paeth}) {
        filterRow(f, row, prev, size, bpp, candidate);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < size; ++i)
            sum += std::uint64_t(std::abs(int(std::int8_t(candidate[i]))));
        if (sum < best) {
            best = sum;
            out[0] = f;
            std::memcpy(out + 1, candidate, size);
        }
    }
}

// Deflate's input: each row after its filter byte. False when RGB was asked for and a pixel is
// translucent.
bool filterRows(const Bitmap& b, int channels, bool adaptive, std::uint8_t* rows, Scratch& work) {
    const std::size_t size = std::size_t(b.width) * std::size_t(channels);
    std::uint8_t* prev = nullptr;
    std::uint8_t* cur = nullptr;
    std::uint8_t* candidate = nullptr;
    if (adaptive) {
        prev = work.get(3 * size);
        if (!prev) throw std::bad_alloc();
        cur = prev + size;
        candidate = cur + size;
        std::memset(prev, 0, size);  // the row above the first
    }
    for (int y = 0; y < b.height; ++y) {
        const std::uint32_t* px = b.pixels.data() + std::size_t(y) * std::size_t(b.width);
        std::uint8_t* out = rows + std::size_t(y) * (size + 1);
        if (!adaptive) {
            out[0] = None;
            if (!packRow(px, b.width, channels, out + 1)) return false;
            continue;
        }
        if (!packRow(px, b.width, channels, cur)) return false;
        filterBest(cur, prev, size, std::size_t(channels), candidate, out);
        std::swap(prev, cur);
    }
    return true;
}

void putBigEndian(base::Data& out, std::uint32_t v) {
    const std::uint8_t bytes[] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16),
                                  std::uint8_t(v >> 8), std::uint8_t(v)};
    out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

void putChunk(base::Data& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    putBigEndian(out, std::uint32_t(size));
    const auto* t = reinterpret_cast<const std::uint8_t*>(type);
    out.insert(out.end(), t, t + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const std::uint32_t crc = libdeflate_crc32(0, t, 4);
    // libdeflate_crc32 reads a null buffer as a request for its initial value.
    putBigEndian(out, size > 0 ? libdeflate_crc32(crc, data, size) : crc);
}

// Signature, header, the zlib stream, end.
base::Data assemble(const Bitmap& b, int channels, const std::uint8_t* stream,
                    std::size_t streamSize) {
    base::Data out;
    out.reserve(sizeof kSignature + 25 + streamSize + 12 * (streamSize / kMaxChunk + 2));
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
    std::array<std::uint8_t, 13> header{};
    for (int i = 0; i < 4; ++i) {
        header[std::size_t(i)] = std::uint8_t(std::uint32_t(b.width) >> (24 - 8 * i));
        header[std::size_t(4 + i)] = std::uint8_t(std::uint32_t(b.height) >> (24 - 8 * i));
    }
    header[8] = 8;                      // bits per channel
    header[9] = channels == 4 ? 6 : 2;  // RGBA or RGB; compression, filter, interlace 0
    putChunk(out, "IHDR", header.data(), header.size());
    for (std::size_t at = 0; at < streamSize; at += kMaxChunk)
        putChunk(out, "IDAT", stream + at, std::min(kMaxChunk, streamSize - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

// The zlib stream of `size` bytes of rows in t.packed; its size, 0 when compression failed.
std::size_t deflateSmall(const std::uint8_t* rows, std::size_t size, ThreadState& t) {
    CompressorPtr compressor(libdeflate_alloc_compressor(kSmallLevel));
    if (!compressor) throw std::bad_alloc();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), size);
    std::uint8_t* packed = t.packed.get(bound);
    if (!packed) throw std::bad_alloc();
    return libdeflate_zlib_compress(compressor.get(), rows, size, packed, bound);
}

// ISA-L's fastest level: several times libdeflate's fastest on screens, a few percent larger.
std::size_t deflateFast(const std::uint8_t* rows, std::size_t size, ThreadState& t) {
    if (size > UINT32_MAX / 2) return 0;  // its counts are 32-bit
    // Stored blocks at worst: 5 bytes a block of up to 64 KiB, and the zlib wrapper.
    const std::size_t bound = size + 5 * (size / 65535 + 1) + 64;
    std::uint8_t* packed = t.packed.get(bound);
    std::uint8_t* level = t.fastLevel.get(kFastLevelBuffer);
    if (!packed || !level) throw std::bad_alloc();
    isal_zstream stream{};
    isal_deflate_stateless_init(&stream);
    stream.next_in = const_cast<std::uint8_t*>(rows);
    stream.avail_in = std::uint32_t(size);
    stream.next_out = packed;
    stream.avail_out = std::uint32_t(bound);
    stream.level = kFastLevel;
    stream.level_buf = level;
    stream.level_buf_size = std::uint32_t(kFastLevelBuffer);
    stream.gzip_flag = IGZIP_ZLIB;
    stream.end_of_stream = 1;
    return isal_deflate_stateless(&stream) == COMP_OK ? stream.total_out : 0;
}

std::optional<base::Data> encode(const Bitmap& b, PngCompression compression, ThreadState& t) {
    const bool small = compression == PngCompression::Small;
    const auto rowsSize = [&b](int channels) {
        return std::size_t(b.height) * (std::size_t(b.width) * std::size_t(channels) + 1);
    };
    // Opaque pixels go out as RGB (a quarter fewer bytes); the first translucent one means RGBA.
    int channels = 3;
    std::uint8_t* rows = t.rows.get(rowsSize(channels));
    if (!rows) throw std::bad_alloc();
    if (!filterRows(b, channels, small, rows, t.work)) {
        channels = 4;
        rows = t.rows.get(rowsSize(channels));
        if (!rows) throw std::bad_alloc();
        filterRows(b, channels, small, rows, t.work);
    }

    const std::size_t size = small ? deflateSmall(rows, rowsSize(channels), t)
                                   : deflateFast(rows, rowsSize(channels), t);
    if (size == 0) return std::nullopt;
    return assemble(b, channels, t.packed.data(), size);
}

}  // namespace

std::optional<base::Data> encodePng(const Bitmap& bitmap, PngCompression compression) {
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        LOG_ERROR("PNG encoding of a {}x{} image refused", bitmap.width, bitmap.height);
        return std::nullopt;
    }
    ThreadState& state = threadState();
    std::optional<base::Data> out;
    try {
        out = encode(bitmap, compression, state);
        if (!out) LOG_ERROR("PNG encoding of a {}x{} image failed", bitmap.width, bitmap.height);
    } catch (const std::bad_alloc&) {
        LOG_ERROR("PNG encoding of a {}x{} image failed: out of memory", bitmap.width,
                  bitmap.height);
    }
    state.trim();
    return out;
}

}  // namespace gfx::detail
