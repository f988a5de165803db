#pragma once

#include <string>

namespace net {

// Builds a "multipart/form-data" body part by part.
class MultipartFormData {
  public:
    MultipartFormData();  // with a random boundary
    explicit MultipartFormData(std::string boundary);

    void appendField(const std::string& name, const std::string& value);
    void appendPart(const std::string& name, const std::string& bytes, const std::string& fileName,
                    const std::string& mimeType);

    const std::string& boundary() const { return boundary_; }
    std::string contentType() const;  // with the boundary
    std::string body() const;         // the parts and the closing delimiter

  private:
    static std::string quoted(const std::string& text);
    std::string boundary_;
    std::string parts_;
};

}  // namespace net
