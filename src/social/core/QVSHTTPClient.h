#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Value.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace net {
class CookieStorage;
}

// The numbered path templates of the social servers.
enum QVSPathType : unsigned {
    QVSPathDeviceRegister = 0,
    QVSPathUserRegister = 1,
    QVSPathUserLogin = 2,
    QVSPathUserLoginFacebook = 3,
    QVSPathUserPassword = 4,
    QVSPathUserPasswordReset = 5,
    QVSPathUserEmail = 6,
    QVSPathUserPicture = 7,
    QVSPathUserInfo = 8,
    QVSPathCurrentUserInfo = 9,
    QVSPathCurrentUserInfoUpdate = 10,
    QVSPathUserFollowers = 11,
    QVSPathUserFollowing = 12,
    QVSPathUserFollow = 13,
    QVSPathUserUnfollow = 14,
    QVSPathUserFacebookFriends = 15,
    QVSPathUserSearch = 16,
    QVSPathComplaint = 17,
    QVSPathUserObjects = 18,
    QVSPathCurrentUserObjects = 19,
    QVSPathUserNotifications = 20,
    QVSPathUserFeed = 21,
    QVSPathFeedTopDay = 22,
    QVSPathFeedTopWeek = 23,
    QVSPathFeedTopMonth = 24,
    QVSPathFeedNearby = 25,
    QVSPathFeedNewPeople = 26,
    QVSPathFeedRandom = 27,
    QVSPathObject = 28,
    QVSPathObjectAdd = 29,
    QVSPathObjectUpload = 30,
    QVSPathObjectDelete = 31,
    QVSPathObjectLikers = 32,
    QVSPathObjectLike = 33,
    QVSPathObjectUnlike = 34,
    QVSPathObjectComments = 35,
    QVSPathObjectComment = 36,
    QVSPathObjectCommentDelete = 37,
    QVSPathMarketplace = 38,
    QVSPathScreen = 39,
    QVSPathMarketplaceScreens = 40,
    QVSPathMessage = 41,
    QVSPathMessages = 42,
};

// A server and the request paths it receives (regular expressions, searched in the whole path).
struct QVSHTTPClientServerLocation {
    std::string serverName;
    std::vector<std::string> uriPatterns;

    static QVSHTTPClientServerLocation locationWithServerName(std::string name,
                                                              std::vector<std::string> patterns) {
        return {std::move(name), std::move(patterns)};
    }
};

// The base URL of a server name, ending in "/" so that relative paths resolve below it; empty
// for a name that is not an http(s) URL.
std::string QVSServerURLFromName(std::string_view name);

// JSON over HTTPS to the three social servers: SSO (the default), social and ads, each chosen by
// the request's path. Requests run on the client's own HTTP client; cookies are kept in a jar of
// this client, taken from the SSO server only and sent to the three servers by the cookies'
// domain rules. Requests to the three servers follow no redirect (it fails the request).
class QVSHTTPClient {
  public:
    // -1 unknown (not measured yet), 0 not reachable, 1 mobile data, 2 Wi-Fi.
    enum NetworkReachabilityStatus {
        Unknown = -1,
        NotReachable = 0,
        ReachableViaWWAN = 1,
        ReachableViaWiFi = 2
    };
    using ReachabilityBlock = std::function<void(int status)>;

    static constexpr double kRequestTimeout = 30;
    // The largest reply of the three servers taken into memory; a larger one fails the request
    // as it arrives.
    static constexpr std::uint64_t kMaxReplyBytes = 8 << 20;
    // The largest picture taken, into memory or a file.
    static constexpr std::uint64_t kMaxPictureBytes = 10 << 20;

    // The servers of the configuration (QVSocialConfiguration).
    QVSHTTPClient();
    QVSHTTPClient(std::string_view defaultServerName,
                  const std::vector<QVSHTTPClientServerLocation>& locations);
    ~QVSHTTPClient();

    // The social and ads servers' locations for the configured hosts.
    static std::vector<QVSHTTPClientServerLocation> defaultLocations();

    const std::string& defaultServerURL() const { return defaultServerURL_; }
    std::string baseURLForPath(std::string_view path) const;

    std::optional<std::string> pathPatthernWithType(unsigned type) const;
    void setPathPatternWithType(unsigned type, std::optional<std::string> pattern);

    // The request for a path on its server: parameters of GET, HEAD and DELETE in the query
    // ("?" or "&" after a path that has one), of other methods as a JSON body; 30 s time-out.
    net::HttpRequest requestWithMethod(std::string_view method, std::string_view path,
                                       const base::Value& parameters = {}) const;
    // Whether a URL is on the SSO server (the only one whose cookies are kept).
    bool isDefaultServerURL(std::string_view url) const;
    // Whether a URL is on one of the three servers (the only ones cookies are sent to).
    bool isServiceURL(std::string_view url) const;

    std::shared_ptr<net::HttpTask> send(net::HttpRequest request,
                                        net::HttpClient::Completion completion);
    std::shared_ptr<net::HttpTask> send(net::HttpRequest request,
                                        net::HttpClient::Handlers handlers);
    const std::shared_ptr<net::CookieStorage>& cookieStorage() const { return cookies_; }
    void cancelAllTasks();

    int networkReachabilityStatus() const { return status_; }
    // The reachability block hears each change of the status.
    void setNetworkReachabilityStatus(int status);
    void setReachabilityStatusChangeBlock(ReachabilityBlock block) {
        reachability_ = std::move(block);
    }

  private:
    struct Pattern;  // a compiled regular expression

    std::string defaultServerURL_;
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<const Pattern>>>>
        uriPatternsByServerURL_;
    std::map<unsigned, std::string> pathPatterns_;
    std::shared_ptr<net::CookieStorage> cookies_;
    std::unique_ptr<net::HttpClient> http_;
    int status_ = Unknown;
    ReachabilityBlock reachability_;
};
