#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/net/HttpRequest.h"

namespace net {
class HttpTask;
struct HttpResponse;
}  // namespace net

class QVTimestampLoader;

class QVTimestampLoaderDelegate {
  public:
    virtual ~QVTimestampLoaderDelegate() = default;
    // Seconds since 1970 as the server states them (64-bit: past 2038 too).
    virtual void qvTimestampLoaderDidLoadWithTimestamp(QVTimestampLoader&, double) {}
    virtual void qvTimestampLoaderDidFailLoadTimestamp(QVTimestampLoader&) {}
};

// Asks the maker's web host for its time ("/timestamp.php", JSON {"Result": {"Timestamp": n}}).
// The loader keeps itself alive until it has answered or is cancelled. Main thread.
class QVTimestampLoader : public std::enable_shared_from_this<QVTimestampLoader> {
  public:
    static constexpr const char* kScriptPath = "/timestamp.php";

    static std::shared_ptr<QVTimestampLoader> loadTimestampWithDelegate(
        std::weak_ptr<QVTimestampLoaderDelegate> delegate, bool startImmediately = true);
    ~QVTimestampLoader();

    void start();   // when not started yet
    void cancel();  // no delegate call afterwards

    // "Result"."Timestamp" of a reply: a number or a numeric string; none otherwise.
    static std::optional<std::int64_t> timestampFromReply(std::string_view body);

    const std::string& data() const { return data_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

  private:
    QVTimestampLoader() = default;
    void didLoad(const net::HttpResponse& response, const std::optional<base::Error>& error);

    std::weak_ptr<QVTimestampLoaderDelegate> delegate_;
    net::HttpRequest request_;
    std::string data_;
    int tag_ = 0;
    bool started_ = false;
    std::shared_ptr<QVTimestampLoader> self_;  // held until it answers or is cancelled
    std::shared_ptr<net::HttpTask> task_;
};
