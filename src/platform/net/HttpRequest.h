#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Value.h"

namespace net {

class MultipartFormData;

// Where a reply may come from.
enum class CachePolicy {
    UseProtocolCachePolicy = 0,  // load; successful GET replies are stored
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,                // a cached reply when there is one, else load
    ReturnCacheDataDontLoad = 3,                // a cached reply or an error, never the network
    ReloadIgnoringLocalAndRemoteCacheData = 4,  // load and store nothing
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// An HTTP request: address, method, headers, body and transfer options. A value.
class HttpRequest {
  public:
    HttpRequest() = default;
    explicit HttpRequest(std::string url, std::string method = "GET");

    const std::string& url() const { return url_; }
    void setURL(std::string url) { url_ = std::move(url); }
    const std::string& method() const { return method_; }
    void setHTTPMethod(std::string method) { method_ = std::move(method); }

    const HeaderList& allHTTPHeaderFields() const { return headers_; }
    // Header names compare without case. `setValue` replaces, `addValue` appends. Line breaks
    // are dropped from names and values.
    void setValue(const std::string& value, const std::string& field);
    void addValue(const std::string& value, const std::string& field);
    void removeValue(const std::string& field);
    std::string valueForHTTPHeaderField(const std::string& field) const;  // "" when absent
    // Sets a header that carries a credential (a key, a token): like `Cookie` and
    // `Authorization`, it never goes with a redirect to another origin.
    void setCredentialValue(const std::string& value, const std::string& field);
    bool isCredentialHeader(std::string_view field) const;
    // Drops the body, its content type and every credential header: what a hop to another
    // origin must not carry.
    void removeCredentialsAndBody();

    const std::string& body() const { return body_; }  // bytes
    void setHTTPBody(std::string bytes) { body_ = std::move(bytes); }
    void setHTTPBody(const base::Data& bytes) { body_.assign(bytes.begin(), bytes.end()); }

    // Bodies with their content type: JSON, "application/x-www-form-urlencoded", multipart.
    void setJSONBody(const base::Value& value);
    void setFormBody(const std::vector<std::pair<std::string, std::string>>& fields);
    void setMultipartBody(const MultipartFormData& form);

    double timeoutInterval() const { return timeout_; }  // seconds without progress
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }
    CachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }
    bool HTTPShouldHandleCookies() const { return handleCookies_; }
    void setHTTPShouldHandleCookies(bool on) { handleCookies_ = on; }
    // With cookies handled: whether the replies' Set-Cookie headers go into the jar (the jar's
    // cookies are sent either way).
    bool acceptsReplyCookies() const { return acceptsReplyCookies_; }
    void setAcceptsReplyCookies(bool on) { acceptsReplyCookies_ = on; }

    // Off: a redirect reply is not followed and ends the request with an error carrying its
    // status, as any status outside 200 to 299 does.
    bool followsRedirects() const { return followsRedirects_; }
    void setFollowsRedirects(bool on) { followsRedirects_ = on; }

    // The largest reply body taken for this request; 0: the client's limit. A larger one ends
    // the request with kURLErrorDataLengthExceedsMaximum.
    std::uint64_t maxReplyBytes() const { return maxReplyBytes_; }
    void setMaxReplyBytes(std::uint64_t bytes) { maxReplyBytes_ = bytes; }

    // Streams the reply body into a file instead of memory; `append` keeps what is there.
    const std::string& downloadPath() const { return downloadPath_; }
    bool appendsToFile() const { return append_; }
    void setDownloadPath(std::string path, bool append = false) {
        downloadPath_ = std::move(path);
        append_ = append;
    }

    // Form encoding of one value: unreserved characters stay, everything else is %XX.
    static std::string percentEncode(std::string_view text);
    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

  private:
    std::string url_;
    std::string method_ = "GET";
    HeaderList headers_;
    std::string body_;
    double timeout_ = 60;
    CachePolicy cachePolicy_ = CachePolicy::UseProtocolCachePolicy;
    bool handleCookies_ = true;
    bool acceptsReplyCookies_ = true;
    bool followsRedirects_ = true;
    std::vector<std::string> credentialHeaders_;
    std::string downloadPath_;
    bool append_ = false;
    std::uint64_t maxReplyBytes_ = 0;
};

// Case-insensitive header lookup shared by requests and responses.
std::string headerValue(const HeaderList& headers, std::string_view name);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace net
