#include "social/core/QVSImage.h"

#include "platform/base/Files.h"
#include "social/core/QVSAppManager.h"

std::optional<std::string> QVSImage::localImagePath() const {
    std::string address = url();
    if (address.empty()) return std::nullopt;
    std::string path = QVSAppManager::cachedImagePath(address);
    return base::files::exists(path) ? std::optional<std::string>(path) : std::nullopt;
}

void QVSImage::loadImageWithCompletion(
    std::function<void(const std::optional<base::Error>&)> completion) {
    QVSAppManager::manager()->loadImageWithUrl(url(), std::move(completion));
}
