#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/svc/TwitterAccountStore.h"

namespace gfx {
class Image;
}
namespace net {
class HttpRequest;
struct HttpResponse;
}  // namespace net

// Posts a status, with or without an image, to Twitter with the first Twitter account set up on
// the device (svc::TwitterAccountStore), over the API at apiBaseURL() (HTTPS, peer verified).
// A failed post is told in an alert. Handlers and alerts run on the main loop.
class QVTwitter : public std::enable_shared_from_this<QVTwitter> {
  public:
    static constexpr const char* kErrorDomain = "com.nevoria.qvtwitter";
    static constexpr std::int64_t kErrorAccessRefused = 601;
    static constexpr std::int64_t kErrorNoAccount = 602;
    static constexpr const char* kStringsTable = "Localizable_QVTwitter";
    static constexpr const char* kAPIURLVariable = "CORVANA_TWITTER_API_URL";
    static constexpr const char* kDefaultAPIURL = "https://api.twitter.com";
    static constexpr const char* kStatusPath = "/1.1/statuses/update.json";
    static constexpr const char* kStatusWithMediaPath = "/1.1/statuses/update_with_media.json";

    using ErrorHandler = std::function<void(const std::optional<base::Error>&)>;
    using Handler = std::function<void(bool success)>;
    using RequestBlock = std::function<void(net::HttpRequest&)>;

    QVTwitter() = default;
    virtual ~QVTwitter() = default;
    QVTwitter(const QVTwitter&) = delete;
    QVTwitter& operator=(const QVTwitter&) = delete;

    static std::shared_ptr<QVTwitter> defaultTwitter();
    static void setDefaultTwitter(std::shared_ptr<QVTwitter> twitter);
    // A Twitter account is set up on the device.
    static bool isEnabled();
    // $CORVANA_TWITTER_API_URL, else the API's own address.
    static std::string apiBaseURL();

    bool isAuthorized() const { return account_.has_value(); }
    const std::optional<svc::TwitterAccount>& account() const { return account_; }
    std::shared_ptr<svc::TwitterAccountStore> accountStore() const { return accountStore_; }

    // Asks for access to the device's Twitter accounts and takes the first: 601 when refused,
    // 602 when there is none.
    void authorizeWithCompletion(ErrorHandler handler);
    void postMessage(const std::string& message, Handler handler = nullptr);
    void postImage(const gfx::Image& image, const std::string& message, Handler handler = nullptr);
    // POSTs to the URL with the form fields, after the authorization when needed; `block` may
    // add to the request. The handler runs at most once: true for a 200 answer without error.
    void performRequestWithParameters(const std::map<std::string, std::string>& parameters,
                                      const std::string& url, RequestBlock block, Handler handler);
    // True for status 200; otherwise the post-limit (403) or internet alert.
    static bool parseResponse(const net::HttpResponse& response);

  private:
    void send(const std::map<std::string, std::string>& parameters, const std::string& url,
              const RequestBlock& block, std::shared_ptr<Handler> handler);

    std::optional<svc::TwitterAccount> account_;
    std::shared_ptr<svc::TwitterAccountStore> accountStore_;
};
