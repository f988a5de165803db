#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Time.h"
#include "platform/base/Value.h"
#include "platform/store/EntityMapping.h"
#include "platform/store/EntityObject.h"

// A server message of the ads server: an alert (title, text, buttons, target URL) or, of type
// "rich" / "rich_push", an HTML page shown in a banner. A page on the ad content host (HTTPS) is
// kept in the Caches folder under a name made from its URL's hash.
class QVSMessage : public store::EntityObject {
  public:
    static constexpr const char* kEntityName = "QVSMessage";
    static constexpr const char* kRouteMessage = "QVSMessageRouteMessage";
    static constexpr const char* kRouteMessages = "QVSMessageRouteMessages";
    // The most messages taken from one reply; the rest are dropped with a log line.
    static constexpr std::size_t kMaxMessagesPerReply = 500;
    static constexpr const char* kTypeRich = "rich";
    static constexpr const char* kTypeRichPush = "rich_push";
    static constexpr const char* kTypePush = "push";

    using EntityObject::EntityObject;
    using Completion = std::function<void(const std::optional<base::Error>&)>;
    // The error, and the message the reply mapped (none when it mapped nothing).
    using MessageCompletion =
        std::function<void(const std::optional<base::Error>&, const QVSMessage& message)>;

    int64_t messageId() const { return getInt("messageId"); }
    base::Value version() const { return get("version"); }
    std::string type() const { return getString("type"); }
    std::string title() const { return getString("title"); }
    std::string text() const { return getString("text"); }
    std::string buttonNoTitle() const { return getString("buttonNoTitle"); }
    std::string buttonYesTitle() const { return getString("buttonYesTitle"); }
    std::string contentUrl() const { return getString("contentUrl"); }
    std::string targetUrl() const { return getString("targetUrl"); }
    bool isPresented() const { return getBool("isPresented"); }
    bool isRich() const { return type() == kTypeRich || type() == kTypeRichPush; }

    static store::EntityMapping mapping();
    static void registerMapping();

    // Refreshes the device's message list: listed messages mapped, the others deleted with their
    // pages. Without a device id nothing happens. The completion gets the error.
    static void getMessagesWithCompletion(Completion completion);
    // Requests one message ("version" when given). The completion runs after every reply.
    static void getMessageWithId(int64_t messageId, const base::Value& version,
                                 MessageCompletion completion);
    // The stored message of that id, or an empty one.
    static QVSMessage messageWithId(int64_t messageId);

    // Shows the message (banner or alert). A first showing asks the server first and marks the
    // message presented only when the server answered with it; otherwise it is shown unmarked.
    void showIfPossibleWithCompletion(std::function<void(bool shown)> completion) const;
    // Probes the network with a GET of the application store's web site root; the completion
    // (main thread) hears whether a body came back with a cacheable status (200, 203, 300, 301,
    // 302, 304, 307, 410). While a probe runs, a further call does nothing and is never answered.
    void checkForConnectivityWithCompletion(std::function<void(bool connected)> completion) const;
    static bool isCheckingConnectivity();

    // Shows it now: a banner for a rich message, else an alert.
    static bool present(const QVSMessage& message);

    // Rich messages in their time window, by `order`; and how many of them are new and
    // highlighted.
    static std::vector<QVSMessage> richMessages();
    static std::size_t numberOfNewAndHighlightedRichMessages();

    bool hasCacheableContent() const;
    std::optional<std::string> contentFilename() const;
    std::optional<std::string> contentPath() const;

    using DownloadCompletion = std::function<void(bool ok, const std::optional<base::Error>&)>;
    void downloadContentWithCompletion(DownloadCompletion completion) const;
    // The pages of every stored message; the first error, if any. While one runs: error 608.
    static void downloadAllResourcesWithCompletion(Completion completion);
    static bool isDownloading();

    void deleteContent() const;
    void deleteResources() const { deleteContent(); }
};
