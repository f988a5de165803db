#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace net {
class HttpTask;
}

// Downloads one URL into a temporary file ("<tmp>/<UUID>.tmp", the same for the loader's whole
// life) and can resume from a byte offset. Each request lands in a side file first and joins the
// temporary file only when the reply is the one asked for: 200, or 206 whose Content-Range starts
// at the requested offset. A 200 to a ranged request replaces what was there; any other status
// leaves the temporary file as it was. Subclasses act through the process... hooks. Main thread.
class QVFileLoader : public std::enable_shared_from_this<QVFileLoader> {
  public:
    static std::shared_ptr<QVFileLoader> create(const std::string& url, bool startImmediately);
    virtual ~QVFileLoader();
    QVFileLoader(const QVFileLoader&) = delete;
    QVFileLoader& operator=(const QVFileLoader&) = delete;

    const net::HttpRequest& request() const { return request_; }

    // Starts the request unless one runs.
    virtual void start();
    // Stops the running request; no hook runs for it. The temporary file stays.
    virtual void cancel();
    // The whole resource again, into an emptied temporary file.
    void reload();
    // The rest of the resource from `offset` ("Range: bytes=<offset>-"), to follow the bytes
    // already in the temporary file.
    void reloadFromByte(std::uint64_t offset);

    bool isRunning() const { return bool(task_); }
    const std::string& filePath() const { return filePath_; }
    // Bytes of the current request so far, and the length its reply announced (-1: none).
    double downloadedBytes() const { return downloadedBytes_; }
    double bytesCount() const { return bytesCount_; }
    // Bytes in the temporary file, counting those of the running request that will join them.
    std::uint64_t filePosition() const;
    // Whether the request that ended last made the temporary file longer.
    bool lastRequestJoinedBytes() const { return joinedBytes_; }

  protected:
    explicit QVFileLoader(const std::string& url);

    // The body is complete: exactly the announced length arrived.
    virtual void processReceivedData() {}
    virtual void processDidReceiveResponse(const net::HttpResponse&) {}
    virtual void processDidReceiveData() {}
    // No error: the body was shorter or longer than announced, or no length was announced.
    virtual void processDidFailWithError(const std::optional<base::Error>&) {}

  private:
    void startRequest();
    void didProgress(std::int64_t done, std::int64_t expected);
    void didComplete(const net::HttpResponse& response, const std::optional<base::Error>& error);
    // Whether the reply is the one the request asked for; when it is, joins the side file to the
    // temporary file.
    bool acceptBody(const net::HttpResponse& response);
    std::string partPath() const { return filePath_ + ".part"; }

    net::HttpRequest request_;
    std::shared_ptr<net::HttpTask> task_;
    std::string filePath_;
    double downloadedBytes_ = 0;
    double bytesCount_ = -1;
    std::optional<std::uint64_t> rangeFrom_;  // the running request's Range start
    std::uint64_t priorBytes_ = 0;            // in the temporary file when it started
    bool joinedBytes_ = false;
};
