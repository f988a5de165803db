/*
 * Assembles a multipart/form-data body in memory: each append adds one complete part, delimiter
 * first, to parts_, and body() returns those parts with the closing delimiter after them. body()
 * leaves parts_ as it is, so more parts can follow a call. The header from contentType() and the
 * body must come from the same object, since both carry its boundary.
 */
#include "platform/net/MultipartFormData.h"

#include <array>
#include <random>

#include "platform/base/Digest.h"
#include "platform/base/Text.h"

namespace net {

MultipartFormData::MultipartFormData() {
    std::array<std::uint8_t, 12> bytes{};
    if (!base::randomBytes(bytes)) {
        // Without random bytes from base, each byte is the low eight bits of one
        // std::random_device value.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
    }
    boundary_ = "Boundary+" + base::text::hexEncode(bytes);
}

MultipartFormData::MultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

// Names go inside double quotes: quotes and line breaks are escaped so a name cannot end the
// header early.
std::string MultipartFormData::quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out + "\"";
}

void MultipartFormData::appendField(const std::string& name, const std::string& value) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=" + quoted(name) + "\r\n\r\n";
    parts_ += value + "\r\n";
}

void MultipartFormData::appendPart(const std::string& name, const std::string& bytes,
                                   const std::string& fileName, const std::string& mimeType) {
    parts_ += "--" + boundary_ + "\r\n";
    parts_ += "Content-Disposition: form-data; name=" + quoted(name);
    if (!fileName.empty()) parts_ += "; filename=" + quoted(fileName);
    parts_ += "\r\n";
    // Line breaks are dropped so the type cannot start a header of its own: "text/plain\r\nX: 1"
    // becomes "text/plainX: 1".
    std::string type;
    for (char c : mimeType)
        if (c != '\r' && c != '\n') type += c;
    parts_ += "Content-Type: " + (type.empty() ? std::string("application/octet-stream") : type) +
              "\r\n\r\n";
    parts_ += bytes + "\r\n";
}

std::string MultipartFormData::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::string MultipartFormData::body() const {
    return parts_ + "--" + boundary_ + "--\r\n";
}

}  // namespace net
