/*
 * Ties an image record to the picture cache: both calls pass the record's URL to QVSAppManager,
 * which does the work.
 */
#include "social/core/QVSImage.h"

#include "social/core/QVSAppManager.h"

std::optional<std::string> QVSImage::localImagePath() const {
    return QVSAppManager::cachedImageFile(url());
}

void QVSImage::loadImageWithCompletion(
    std::function<void(const std::optional<base::Error>&)> completion) {
    QVSAppManager::manager()->loadImageWithUrl(url(), std::move(completion));
}
