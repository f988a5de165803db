/*
 * Runs a download one request at a time and decides afterwards whether its body may join the
 * temporary file. start, reload and reloadFromByte all lead to startRequest, which notes the Range
 * offset in rangeFrom_ and sends a copy of request_ with the side file as its target. Progress and
 * completion come back through weakly bound methods; didComplete passes a 200 or 206 body to
 * acceptBody and then ends in either the success hook or the failure hook. The counters are reset
 * before the send, because filePosition and the hooks read them as those of the current request.
 */
#include "qv/QVFileLoader.h"

#include <cstdio>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "platform/net/URLError.h"
#include "qv/QVNSStringAdditions.h"

namespace {

constexpr double kTimeoutSeconds = 10;

// The first byte of "bytes <first>-<last>/<total>", or none.
std::optional<std::uint64_t> contentRangeStart(const std::string& header) {
    std::string_view v(header);
    if (!base::text::startsWith(v, "bytes ", true)) return std::nullopt;
    v.remove_prefix(6);
    std::size_t dash = v.find('-');
    if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : v.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::uint64_t(c - '0');
    }
    return n;
}

bool appendFile(const std::string& from, const std::string& to) {
    auto part = base::readTextFile(from, base::FileLock::None, base::FileLinks::Refuse);
    return part && base::appendToFile(to, *part);
}

}  // namespace

// The loader has to be owned by a shared_ptr from the start, since didComplete calls
// shared_from_this.
std::shared_ptr<QVFileLoader> QVFileLoader::create(const std::string& url, bool startImmediately) {
    std::shared_ptr<QVFileLoader> loader(new QVFileLoader(url));
    if (startImmediately) loader->start();
    return loader;
}

QVFileLoader::QVFileLoader(const std::string& url) : request_(url) {
    request_.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalCacheData);
    request_.setTimeoutInterval(kTimeoutSeconds);
}

QVFileLoader::~QVFileLoader() {
    if (task_) task_->cancel();
}

void QVFileLoader::start() {
    BASE_DCHECK_MAIN_THREAD();
    if (!task_) startRequest();
}

// Emptying task_ lets start send again and makes didProgress drop a report that still comes in.
void QVFileLoader::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    if (task_) task_->cancel();
    task_.reset();
}

void QVFileLoader::reload() {
    cancel();
    // An earlier reloadFromByte leaves its Range in request_; kept, it would fetch the tail again
    // instead of the whole.
    request_.removeValue("Range");
    // A new whole body must not follow the old bytes.
    if (!filePath_.empty()) (void)base::files::removeAll(filePath_);  // fine when missing
    startRequest();
}

void QVFileLoader::reloadFromByte(std::uint64_t offset) {
    cancel();
    downloadedBytes_ = 0;
    request_.setValue("bytes=" + std::to_string(offset) + "-", "Range");
    startRequest();
}

// While a request runs its bytes lie in the side file, so they are added to the offset: resumed at
// 500 with 200 received gives 700, though the temporary file still holds 500.
std::uint64_t QVFileLoader::filePosition() const {
    if (!task_) return base::files::fileSize(filePath_).value_or(0);
    return priorBytes_ + std::uint64_t(downloadedBytes_);
}

void QVFileLoader::startRequest() {
    if (filePath_.empty())
        filePath_ =
            QVNSStringAdditions::tmpPath() + "/" + QVNSStringAdditions::generateUUID() + ".tmp";
    if (!base::files::exists(filePath_)) (void)base::appendToFile(filePath_, {});
    rangeFrom_.reset();
    std::string range = request_.valueForHTTPHeaderField("Range");
    // "bytes=500-" is cut after the equals sign to "500-", whose leading integer is 500.
    if (!range.empty())
        rangeFrom_ = base::text::leadingInteger(range.substr(range.find('=') + 1)).value_or(0);
    priorBytes_ = rangeFrom_ ? *rangeFrom_ : 0;
    downloadedBytes_ = 0;
    bytesCount_ = -1;
    // The side path is set on a copy, so request_ carries just the URL, policy, timeout and Range
    // from one request to the next.
    net::HttpRequest r = request_;
    r.setDownloadPath(partPath(), false);
    net::HttpClient::Handlers handlers;
    handlers.completion = base::bindWeak(this, &QVFileLoader::didComplete);
    handlers.downloadProgress = base::bindWeak(this, &QVFileLoader::didProgress);
    task_ = net::HttpClient::shared()->send(std::move(r), std::move(handlers));
}

void QVFileLoader::didProgress(std::int64_t done, std::int64_t expected) {
    if (!task_) return;
    downloadedBytes_ = double(done);
    bytesCount_ = double(expected);
    processDidReceiveData();
}

bool QVFileLoader::acceptBody(const net::HttpResponse& response) {
    bool joined = false;
    if (response.statusCode == 200) {
        // The whole resource, whatever was asked: it replaces what the file held.
        priorBytes_ = 0;
        joined = base::files::moveIntoPlace(partPath(), filePath_).ok();
    } else if (response.statusCode == 206 && rangeFrom_ &&
               contentRangeStart(response.valueForHTTPHeaderField("Content-Range")) == rangeFrom_ &&
               base::files::fileSize(filePath_).value_or(0) == *rangeFrom_) {
        // The append is right only if the part begins where the file ends. With 500 bytes on disk,
        // a request from 500 and a reply of "bytes 500-999/1000", the file grows to 1000; with 480
        // on disk the part is refused, as it would land 20 bytes too early.
        joined = appendFile(partPath(), filePath_);
    } else {
        LOG_WARNING("download of {}: unexpected reply {}", request_.url(), response.statusCode);
    }
    (void)base::files::removeAll(partPath());  // fine when already moved
    return joined;
}

void QVFileLoader::didComplete(const net::HttpResponse& response,
                               const std::optional<base::Error>& error) {
    auto keep = shared_from_this();  // a hook may let go of this loader
    // Cleared before the hooks run, so that they see a loader at rest and may start the next
    // request themselves.
    task_.reset();
    joinedBytes_ = false;
    downloadedBytes_ = double(response.receivedBytes);
    bytesCount_ = double(response.expectedContentLength);
    bool statusAccepted = response.statusCode == 200 || response.statusCode == 206;
    if (statusAccepted) processDidReceiveResponse(response);
    std::uint64_t before = base::files::fileSize(filePath_).value_or(0);
    // The body is joined even when error is set: 300 bytes of a broken transfer are kept, and a
    // subclass can go on from 300.
    bool accepted = statusAccepted && acceptBody(response);
    joinedBytes_ = accepted && base::files::fileSize(filePath_).value_or(0) > before;
    if (!accepted) {
        (void)base::files::removeAll(partPath());  // fine when missing
        std::optional<base::Error> why = error;
        if (!why) {
            why =
                base::Error::withDescription(net::kURLErrorDomain, net::kURLErrorBadServerResponse,
                                             "The server did not send the part asked for.");
            why->userInfo()[net::kStatusCodeKey] = response.statusCode;
        }
        return processDidFailWithError(why);
    }
    if (error) return processDidFailWithError(error);
    // 300 bytes of an announced 1000 without an error, or a reply without a length (-1), fall
    // through to the failure hook with no error.
    if (bytesCount_ >= 0 && downloadedBytes_ == bytesCount_) return processReceivedData();
    processDidFailWithError(std::nullopt);
}
