#include "qv/QVItemLoader.h"

#include <cerrno>
#include <cstdio>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"

namespace {

constexpr int kResumptions = 3;

}  // namespace

std::shared_ptr<QVItemLoader> QVItemLoader::create(const std::string& name,
                                                   const std::string& localPath,
                                                   const std::string& serverPath,
                                                   std::weak_ptr<QVItemLoaderDelegate> delegate,
                                                   bool startImmediately) {
    std::shared_ptr<QVItemLoader> loader(new QVItemLoader(name, localPath, serverPath));
    loader->delegate_ = std::move(delegate);
    // Started at once, the download replaces the file at localPath only when it completes.
    if (startImmediately) loader->QVFileLoader::start();
    return loader;
}

std::shared_ptr<QVItemLoader> QVItemLoader::loaderWithName(const std::string& name,
                                                           const std::string& localPath,
                                                           const std::string& serverPath,
                                                           bool startImmediately) {
    return create(name, localPath, serverPath, {}, startImmediately);
}

QVItemLoader::QVItemLoader(const std::string& name, const std::string& localPath,
                           const std::string& serverPath)
    : QVFileLoader(serverPath), name_(name), localPath_(localPath), serverPath_(serverPath) {}

void QVItemLoader::start() {
    if (!autoLoading_) autoLoadingStart();
}

void QVItemLoader::autoLoadingStart() {
    // The old file at localPath stays until the new one is complete.
    QVFileLoader::start();
}

double QVItemLoader::currentProgress() const {
    if (!isRunning()) return 0;
    double position = double(filePosition());
    double total = position - downloadedBytes() + bytesCount();
    if (bytesCount() < 0 || total <= 0) return 0;
    return position / total;
}

void QVItemLoader::processDidReceiveResponse(const net::HttpResponse& response) {
    if (auto d = delegate_.lock()) d->loaderDidReceiveResponse(*this, response);
}

void QVItemLoader::processDidReceiveData() {
    if (auto d = delegate_.lock())
        d->loaderDidRecieveDataWithProgress(*this, float(currentProgress()));
}

void QVItemLoader::processReceivedData() {
    std::string folder = base::files::deletingLastPathComponent(localPath_);
    if (!folder.empty() && !base::files::isDirectory(folder))
        (void)base::files::createDirectories(folder);
    // The move replaces the old file in one step, so localPath never lacks a complete file; it
    // is never made over another user's entry nor in another user's folder.
    auto placed = base::files::moveIntoPlace(filePath(), localPath_);
    bool moved = placed.ok();
    if (!moved && placed.error().code() == EXDEV) {
        // Another file system: copy over, then the old file goes (only the user's own).
        moved = base::removeFileAndSpare(localPath_).ok() &&
                base::files::moveItem(filePath(), localPath_).ok();
    }
    if (!moved) {
        LOG_ERROR("cannot move the download {} into place", name_);
        return reportFailure(base::Error::withDescription(
            "QVItemLoader", 1, "The download could not be moved into place."));
    }
    auto d = delegate_.lock();
    if (d) d->loaderDidRecieveDataWithProgress(*this, 1.0f);
    if (d) d->loaderDidFinishLoading(*this);
}

void QVItemLoader::processDidFailWithError(const std::optional<base::Error>& error) {
    // A reply that states no length cannot be checked however often it is asked for.
    if (!error && bytesCount() < 0) return reportFailure(error);
    // Bytes that reached the file renew the allowance; a failure before any lowers it.
    if (lastRequestJoinedBytes()) repeatCount_ = kResumptions;
    --repeatCount_;
    if (repeatCount_ >= 1 && base::files::exists(filePath()))
        return reloadFromByte(base::files::fileSize(filePath()).value_or(0));
    reportFailure(error);
}

void QVItemLoader::reportFailure(const std::optional<base::Error>& error) {
    if (auto d = delegate_.lock()) d->loaderDidFailWithError(*this, error);
}
