/*
 * Turns bytes into Base64 text and back. Both encoding overloads pass their bytes to one encoder
 * that works on groups of three, while decoding collects four six-bit values at a time and hands
 * them to flushGroup, which also deals with a group cut short by padding. The reverse table is
 * built at compile time from the same alphabet, so the two directions cannot drift apart.
 */
#include "qv/QVBase64.h"

#include <array>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of an alphabet character, -1 for anything else.
constexpr std::array<int, 256> makeDecodeTable() {
    std::array<int, 256> table{};
    // Zero is the value of "A", so unused entries need -1 to be told apart from it.
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = int(i);
    return table;
}

constexpr std::array<int, 256> kDecode = makeDecodeTable();

std::string encode(const std::uint8_t* bytes, std::size_t size, std::uint32_t lineLength) {
    std::string out;
    if (size == 0) return out;
    out.reserve((size + 2) / 3 * 4 + (lineLength ? size / lineLength + 1 : 0));
    std::uint32_t column = 0;
    for (std::size_t i = 0; i < size; i += 3) {
        std::size_t real = std::min<std::size_t>(3, size - i);
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (real > 1) group |= std::uint32_t(bytes[i + 1]) << 8;
        if (real > 2) group |= bytes[i + 2];
        out += kAlphabet[(group >> 18) & 0x3f];
        out += kAlphabet[(group >> 12) & 0x3f];
        out += real > 1 ? kAlphabet[(group >> 6) & 0x3f] : '=';
        out += real > 2 ? kAlphabet[group & 0x3f] : '=';
        column += 4;
        // Tested after whole groups: with a length of 6 the break comes after 8 characters. A last
        // line that is full gets its "\n" too.
        if (lineLength != 0 && column >= lineLength) {
            out += '\n';
            column = 0;
        }
    }
    return out;
}

// Writes count - 1 bytes, so one value alone writes none. For "TQ==" the values 19 and 16 give (19
// << 2) | (16 >> 4) = 77, which is "M".
void flushGroup(const int* group, int count, base::Data& out) {
    if (count >= 2) out.push_back(std::uint8_t((group[0] << 2) | (group[1] >> 4)));
    if (count >= 3) out.push_back(std::uint8_t(((group[1] & 0x0f) << 4) | (group[2] >> 2)));
    if (count >= 4) out.push_back(std::uint8_t(((group[2] & 0x03) << 6) | group[3]));
}

}  // namespace

base::Data QVBase64::dataWithBase64EncodedString(std::string_view text) {
    base::Data out;
    // Checked before decoding starts, so a late non-ASCII character cannot leave half a result.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x7f) return out;
    out.reserve(text.size() / 4 * 3);
    int group[4] = {0, 0, 0, 0};
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            // Padding ends the text; a lone character before it gives no byte.
            flushGroup(group, count, out);
            return out;
        }
        int value = kDecode[static_cast<unsigned char>(c)];
        if (value < 0) continue;
        group[count++] = value;
        if (count == 4) {
            flushGroup(group, 4, out);
            count = 0;
        }
    }
    return out;
}

std::string QVBase64::base64EncodingWithLineLength(const base::Data& bytes,
                                                   std::uint32_t lineLength) {
    return encode(bytes.data(), bytes.size(), lineLength);
}

std::string QVBase64::base64EncodingWithLineLength(std::string_view bytes,
                                                   std::uint32_t lineLength) {
    return encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), lineLength);
}
