/*
 * Inflates and deflates raw deflate data with zlib, in memory. Inflating grows its output step by
 * step up to a size cap and reports zlib failures through the caller's error; deflating reserves
 * the worst-case size and finishes in one call.
 */
#include "crm/wire/RXDeflate.h"

#include <zlib.h>

#include <algorithm>

#include "crm/wire/CRMError.h"

std::optional<base::Data> RXDeflate::dataWithInflatedBytes(const std::uint8_t* bytes,
                                                           std::size_t length, base::Error* error,
                                                           std::size_t maxSize) {
    // Empty input returns nothing and leaves *error untouched.
    if (length == 0 || !bytes) return std::nullopt;
    // A caller can lower the limit but not raise it above kMaxInflatedSize.
    const std::size_t cap = std::min(maxSize, kMaxInflatedSize);
    auto fail = [&](int code) -> std::optional<base::Data> {
        if (error) *error = CRMError::compressionError(code);
        return std::nullopt;
    };
    // Start at one and a half times the input and grow by half the input.
    std::size_t step = std::max<std::size_t>(length / 2, 1);
    // The buffer may reach one byte past the cap, which tells output that just fits from output
    // that is too long. For 100 input bytes it starts at 150 and grows by 50.
    base::Data out(std::min(length + length / 2, cap + 1));
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = 0;
    // Negative window bits select raw deflate, with no zlib header or checksum; the deflating side
    // must use the same.
    int status = inflateInit2(&stream, -15);
    if (status != Z_OK) return fail(status);

    std::size_t remaining = length;
    std::size_t produced = 0;
    bool done = false;
    // A full buffer keeps the loop going after the input is used up, because zlib may still hold
    // output.
    while (!done && (remaining > 0 || stream.avail_in > 0 || produced == out.size())) {
        if (produced >= out.size()) {
            if (out.size() > cap) {
                inflateEnd(&stream);
                return fail(Z_BUF_ERROR);
            }
            out.resize(std::min(out.size() + step, cap + 1));
        }
        if (stream.avail_in == 0) {
            // zlib counts input in uInt; feed very large inputs in slices.
            uInt slice = uInt(std::min<std::size_t>(remaining, 1u << 30));
            stream.avail_in = slice;
            remaining -= slice;
        }
        // Set again on each pass, since resize() may have moved the buffer.
        stream.next_out = out.data() + produced;
        stream.avail_out = uInt(out.size() - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (status == Z_STREAM_END) {
            done = true;
        } else if (status != Z_OK) {
            inflateEnd(&stream);
            return fail(status);
        }
    }
    if (!done) {
        // The input ended before the stream did: truncated data.
        inflateEnd(&stream);
        return fail(Z_DATA_ERROR);
    }
    if (inflateEnd(&stream) != Z_OK) return std::nullopt;
    // Catches a stream that ended exactly on the extra byte.
    if (produced > cap) return fail(Z_BUF_ERROR);
    out.resize(produced);
    return out;
}

base::Data RXDeflate::dataWithDeflatedBytes(const std::uint8_t* bytes, std::size_t length) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    // deflateBound() covers the worst case, so a single Z_FINISH call can complete the stream.
    base::Data out(deflateBound(&stream, uLong(length)));
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = uInt(length);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(status == Z_STREAM_END ? stream.total_out : 0);
    deflateEnd(&stream);
    return out;
}
