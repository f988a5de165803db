#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/HttpPeer.h"
#include "toolkit/TestCertificates.h"

namespace peers {

// The social service's three servers (SSO, social, ads) on one loopback HTTPS port, told apart
// by the Host header, with a small seeded world of users, photos, comments, likes, follows and
// notifications; and a plain-HTTP listener for the picture files. Replies use the envelope
// {"status": 0, "payload": ...}; "user_session_key" cookies carry the signed-in user.
class SocialPeer {
  public:
    static constexpr const char* kSSOHost = "sso.halvio.test";
    static constexpr const char* kSocialHost = "social.halvio.test";
    static constexpr const char* kAdsHost = "ads.halvio.test";
    // Every seeded user signs in with this password (test data of the peer).
    static constexpr const char* kSeedPassword = "corvana-peer";
    // The Facebook access token that signs in the seeded user 2, and one the peer answers with
    // status 610 (a revoked Facebook login).
    static constexpr const char* kFacebookToken = "peer-facebook-token";
    static constexpr const char* kRevokedFacebookToken = "peer-facebook-revoked";
    // A host outside the service, with a plain-HTTP and an HTTPS listener of its own: where the
    // redirect faults point. Nothing the application sends should ever reach it.
    static constexpr const char* kElsewhereHost = "other.test";

    // Starts both listeners; `ca` issues the server certificate (one is made when null). `now`
    // gives the time in seconds since 1970 (the system clock when empty): the seeded world is
    // dated back from the start (the newest photo an hour old), and what the peer creates is
    // dated when it is made.
    // With a `stateFolder` the world is kept there, as a real service keeps it: loaded at the
    // start (seeded when there is none yet), written whole after every change, with the two
    // ports, which a later start takes again when they are free. One peer at a time keeps a
    // folder (null when another holds it).
    static std::unique_ptr<SocialPeer> start(std::shared_ptr<TestCertificateAuthority> ca = {},
                                             std::function<double()> now = {},
                                             const std::string& stateFolder = {});
    ~SocialPeer();

    int port() const;        // the HTTPS servers
    int imagesPort() const;  // the picture files
    // The ports the kept world had from its last run (0 with none): another when taken.
    int keptPort() const { return keptPort_; }
    int keptImagesPort() const { return keptImagesPort_; }
    const std::string& caFile() const;
    // "host:port" of each server, for CORVANA_SSO_HOST and the others.
    std::string hostWithPort(const char* host) const;
    // "host:port:127.0.0.1,..." for CORVANA_RESOLVE.
    std::string resolveOverrides() const;

    // A scripted reply (status and body as given, or a delay) for the API paths matching a
    // pattern ("feed/*"), before the world answers; `times` -1 for every request.
    void script(const std::string& pathPattern, PeerReply reply, int times = -1);

    // A gate: replies to the API paths matching the pattern ("object/102/like", "feed/*") wait
    // until the pattern is released, then answer from the world as it is then. For tests that
    // need a reply to arrive late (after a pull, a new page or another request). A pattern
    // with "?" is matched against the path followed by the query and form fields as
    // "?key=value&..." ("feed/top_week?*from_id=*" holds only the later pages).
    void hold(const std::string& pathPattern);
    void release(const std::string& pathPattern);
    // How many requests wait at the gate now.
    int heldCount() const;

    // Fault: the API paths matching a pattern answer `status` (302, 307...) with a Location on
    // the other host, over plain HTTP or over HTTPS (another origin); `times` as for script.
    enum class Elsewhere { PlainHttp, Https };
    void redirectElsewhere(const std::string& pathPattern, int status, Elsewhere where,
                           int times = -1);
    // Every request that reached the other host, on either listener.
    std::vector<PeerRequest> elsewhereRequests() const;

    // The seeded world's photos: `count` more by a user, older than the seeded ones (ids from
    // 200 up); and one taken away (as its owner deleting it would), with its notifications.
    // Feed and photo lists page by "count" and "from_id" (the id of the last photo shown).
    void addPhotos(long long userId, int count);
    bool removePhoto(long long photoId);
    // A seeded user's display name from now on (hostile runs put terminal controls in it).
    void renameUser(long long userId, const std::string& name);

    // The ads server's world: the marketplace (id and version), its screens and the message
    // list, as JSON texts of the reply payloads' values. Seeded with marketplace 1 of one offer
    // and one launch message: a page on the content host (https://<ads host>/content/...).
    void setMarketplace(long long id, long long version);
    void setOffers(const std::string& screensJson);
    void setMessages(const std::string& messagesJson);
    // A page or picture on the content host, under /content/<name>.
    void setContent(const std::string& name, const std::string& body,
                    const std::string& contentType = "text/html");
    // "https://ads.halvio.test:<port>/content/<name>"
    std::string contentUrl(const std::string& name) const;

    std::vector<PeerRequest> requests() const { return api_->requests(); }
    // Each API request as it arrives, before its answer (HttpPeer::setRequestObserver).
    void setRequestObserver(std::function<void(const PeerRequest&)> observer) {
        api_->setRequestObserver(std::move(observer));
    }
    std::vector<PeerRequest> imageRequests() const { return images_->requests(); }

  private:
    struct World;
    struct Script {
        std::string pattern;
        PeerReply reply;
        int times;
    };
    SocialPeer() = default;
    bool openState(const std::string& folder);
    static bool ownPicturesFolder(const std::string& pictures);
    bool setAside(const std::string& path);
    PeerReply answer(const PeerRequest& request);
    PeerReply answerWorld(const PeerRequest& request, const std::string& path);
    PeerReply answerPicture(const std::string& path);
    void waitAtGate(const std::string& path, const PeerRequest& request);
    void seedAds();
    std::optional<PeerReply> answerAds(const std::string& path, bool get);
    PeerReply answerContent(const std::string& path);
    std::optional<PeerReply> scripted(const std::string& path);

    std::shared_ptr<TestCertificateAuthority> ca_;
    std::unique_ptr<HttpPeer> api_;
    std::unique_ptr<HttpPeer> images_;
    std::unique_ptr<HttpPeer> elsewhereHttp_;
    std::unique_ptr<HttpPeer> elsewhereHttps_;
    std::unique_ptr<World> world_;
    mutable std::mutex mutex_;
    std::vector<Script> scripts_;
    mutable std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    std::set<std::string> held_;
    int waiting_ = 0;
    bool stopping_ = false;
    int stateLock_ = -1;
    int keptPort_ = 0;
    int keptImagesPort_ = 0;
};

}  // namespace peers
