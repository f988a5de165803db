#include "content/HostileMedia.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace peers::hostile_media {

namespace {

void putLittle32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

void putLittle16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void putBig32(std::string& bytes, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) bytes += char((value >> (8 * i)) & 0xFF);
}

void putBig16(std::string& bytes, std::uint16_t value) {
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

// Deflates `head` and then `zeros` zero bytes, never holding the zeros whole: a gzip stream, or a
// zlib one.
std::string deflated(const std::string& head, std::size_t zeros, bool gzipWrapper) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, gzipWrapper ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out;
    std::vector<unsigned char> chunk(1 << 16);
    const std::vector<unsigned char> blank(1 << 20, 0);
    auto pump = [&](const unsigned char* in, std::size_t size, int flush) {
        z.next_in = const_cast<unsigned char*>(in);
        z.avail_in = unsigned(size);
        do {
            z.next_out = chunk.data();
            z.avail_out = unsigned(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(reinterpret_cast<const unsigned char*>(head.data()), head.size(), Z_NO_FLUSH);
    while (zeros > 0) {
        const std::size_t n = zeros < blank.size() ? zeros : blank.size();
        pump(blank.data(), n, Z_NO_FLUSH);
        zeros -= n;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string gzippedGameMusic(std::size_t inflatedBytes) {
    // A version 1.50 tune header: one sound chip, three seconds, its data right after the header
    // (a few waits and the end mark), then the padding.
    std::string tune(0x40, '\0');
    std::memcpy(tune.data(), "Vgm ", 4);
    putLittle32(tune, 0x08, 0x150);
    putLittle32(tune, 0x0C, 3579545);  // the chip's clock
    putLittle32(tune, 0x18, 44100 * 3);
    putLittle32(tune, 0x34, 0x40 - 0x34);
    tune += std::string(10, '\x62');  // waits of a sixtieth of a second
    tune += '\x66';                   // end of the data
    putLittle32(tune, 0x04, std::uint32_t(tune.size() + inflatedBytes - 4));
    return deflated(tune, inflatedBytes, true);
}

std::string hugeJpeg(int width, int height) {
    std::string jpeg = "\xFF\xD8";
    jpeg += "\xFF\xDB";  // one quantization table of ones
    putBig16(jpeg, 67);
    jpeg += '\0';
    jpeg += std::string(64, '\x01');
    jpeg += "\xFF\xC0";  // baseline frame, one grey component
    putBig16(jpeg, 11);
    jpeg += '\x08';
    putBig16(jpeg, std::uint16_t(height));
    putBig16(jpeg, std::uint16_t(width));
    jpeg += std::string("\x01\x01\x11\x00", 4);
    // DC and AC tables of one code each, "0": no difference, end of block.
    for (char table : {'\x00', '\x10'}) {
        jpeg += "\xFF\xC4";
        putBig16(jpeg, 20);
        jpeg += table;
        jpeg += '\x01';
        jpeg += std::string(15, '\0');
        jpeg += '\0';
    }
    jpeg += "\xFF\xDA";
    putBig16(jpeg, 8);
    jpeg += std::string("\x01\x01\x00\x00\x3F\x00", 6);
    const std::size_t blocks = std::size_t((width + 7) / 8) * std::size_t((height + 7) / 8);
    jpeg += std::string((blocks * 2 + 7) / 8, '\0');  // two bits a block
    jpeg += "\xFF\xD9";
    return jpeg;
}

std::string hugePng(int width, int height) {
    auto chunk = [](std::string& png, const char* type, const std::string& data) {
        putBig32(png, std::uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        png += body;
        putBig32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          uInt(body.size()))));
    };
    std::string png = "\x89PNG\r\n\x1A\n";
    std::string header;
    putBig32(header, std::uint32_t(width));
    putBig32(header, std::uint32_t(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    chunk(png, "IHDR", header);
    // Each row: filter "none" and its grey pixels, all zero.
    chunk(png, "IDAT", deflated({}, std::size_t(height) * (std::size_t(width) + 1), false));
    chunk(png, "IEND", {});
    return png;
}

std::string waveSound() {
    constexpr std::uint32_t kRate = 8000;
    std::string wave(44, '\0');
    std::memcpy(wave.data(), "RIFF", 4);
    std::memcpy(wave.data() + 8, "WAVEfmt ", 8);
    putLittle32(wave, 16, 16);
    putLittle16(wave, 20, 1);  // PCM
    putLittle16(wave, 22, 1);  // mono
    putLittle32(wave, 24, kRate);
    putLittle32(wave, 28, kRate * 2);
    putLittle16(wave, 32, 2);
    putLittle16(wave, 34, 16);
    std::memcpy(wave.data() + 36, "data", 4);
    std::string samples(kRate * 2, '\0');
    for (std::size_t i = 0; i < kRate; ++i) {
        const auto v = std::int16_t((i % 40) < 20 ? 8000 : -8000);  // a 200 Hz square
        putLittle16(samples, 2 * i, std::uint16_t(v));
    }
    putLittle32(wave, 40, std::uint32_t(samples.size()));
    wave += samples;
    putLittle32(wave, 4, std::uint32_t(wave.size() - 8));
    return wave;
}

}  // namespace peers::hostile_media
