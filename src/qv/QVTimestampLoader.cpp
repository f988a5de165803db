/*
 * Sends one request for the server time and reports the outcome to a weakly held delegate. The
 * factory prepares the request and gives the loader a reference to itself, start sends it, and
 * didLoad or cancel drops that reference. A loader therefore serves a single request.
 */
#include "qv/QVTimestampLoader.h"

#include <cmath>

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/net/HttpClient.h"
#include "qv/QVConfiguration.h"

std::shared_ptr<QVTimestampLoader> QVTimestampLoader::loadTimestampWithDelegate(
    std::weak_ptr<QVTimestampLoaderDelegate> delegate, bool startImmediately) {
    BASE_DCHECK_MAIN_THREAD();
    std::shared_ptr<QVTimestampLoader> loader(new QVTimestampLoader);
    loader->delegate_ = std::move(delegate);
    loader->request_ = net::HttpRequest(QVConfiguration::webHostURL() + kScriptPath);
    loader->request_.setCachePolicy(net::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    loader->request_.setTimeoutInterval(60);
    // The request's callback holds the loader only weakly, so this reference keeps it alive. A
    // loader that is not started keeps it until cancel.
    loader->self_ = loader;
    if (startImmediately) loader->start();
    return loader;
}

QVTimestampLoader::~QVTimestampLoader() {
    if (task_) task_->cancel();
}

void QVTimestampLoader::start() {
    BASE_DCHECK_MAIN_THREAD();
    // self_ is empty after an answer or a cancel, so neither can be followed by a new start.
    if (started_ || !self_) return;
    started_ = true;
    task_ = net::HttpClient::shared()->send(request_,
                                            base::bindWeak(this, &QVTimestampLoader::didLoad));
}

void QVTimestampLoader::cancel() {
    BASE_DCHECK_MAIN_THREAD();
    if (task_) task_->cancel();
    task_.reset();
    // Last, because this may destroy the loader.
    self_.reset();
}

std::optional<std::int64_t> QVTimestampLoader::timestampFromReply(std::string_view body) {
    auto json = base::parseJson(std::string(body));
    if (!json.ok() || !json->getDictionary()) return std::nullopt;
    const base::Value& result = (*json)["Result"];
    if (!result.getDictionary()) return std::nullopt;
    const base::Value& stamp = result["Timestamp"];
    if (auto i = stamp.getInteger()) return *i;
    if (auto d = stamp.getDouble()) {
        // Converting a double outside the 64-bit range is undefined, so the limit stays below the
        // maximum of about 9.22e18. Fractions are cut: 1700000000.9 gives 1700000000.
        if (!std::isfinite(*d) || std::fabs(*d) > 9.0e18) return std::nullopt;
        return std::int64_t(*d);
    }
    if (auto s = stamp.getString()) return base::text::leadingInteger(*s);
    return std::nullopt;
}

void QVTimestampLoader::didLoad(const net::HttpResponse& response,
                                const std::optional<base::Error>& error) {
    // Drops the self-reference but keeps the loader alive to the end of this method, even if the
    // delegate lets go of it.
    auto keep = std::move(self_);
    task_.reset();
    data_ = response.body;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // A transport error counts as a failure even when the body holds a timestamp.
    auto stamp = error ? std::nullopt : timestampFromReply(data_);
    if (stamp)
        delegate->qvTimestampLoaderDidLoadWithTimestamp(*this, double(*stamp));
    else
        delegate->qvTimestampLoaderDidFailLoadTimestamp(*this);
}
