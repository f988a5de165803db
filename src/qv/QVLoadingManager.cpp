/*
 * Tracks loaders in a map ordered by name and acts as their delegate. A callback first passes
 * isRegistered, then goes out through post as a notification; after a finish or a failure, ended
 * removes the loader and, if it was an automatic one, asks nextAutoItemLoader for the next.
 * Automatic mode has no queue of its own: the map holds what is left to do, and autoModeState_
 * decides whether the chain goes on.
 */
#include "qv/QVLoadingManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/ThreadCheck.h"

namespace {

void post(const char* name, const QVItemLoader& loader, base::Dictionary info) {
    info[QVLoadingManagerUserInfoNameKey] = loader.name();
    base::NotificationCenter::defaultCenter().post(name, &loader, base::Value(std::move(info)));
}

}  // namespace

std::shared_ptr<QVLoadingManager> QVLoadingManager::manager() {
    static base::SharedSlot<QVLoadingManager> slot;
    return slot.get();
}

void QVLoadingManager::addLoader(const std::shared_ptr<QVItemLoader>& loader) {
    BASE_DCHECK_MAIN_THREAD();
    if (!loader || loader->name().empty()) return;
    // The manager owns its loaders, so they get only a weak pointer back. It is empty unless a
    // shared pointer owns the manager.
    loader->setDelegate(weak_from_this());
    loaderByNameMap_[loader->name()] = loader;
}

std::shared_ptr<QVItemLoader> QVLoadingManager::addLoaderWithName(const std::string& name,
                                                                  const std::string& localPath,
                                                                  const std::string& serverPath,
                                                                  bool startImmediately) {
    auto loader =
        QVItemLoader::create(name, localPath, serverPath, weak_from_this(), startImmediately);
    // With an empty name this registers nothing, yet the loader is still returned to the caller.
    addLoader(loader);
    return loader;
}

std::shared_ptr<QVItemLoader> QVLoadingManager::loaderWithName(const std::string& name) const {
    auto it = loaderByNameMap_.find(name);
    return it == loaderByNameMap_.end() ? nullptr : it->second;
}

void QVLoadingManager::removeLoaderWithName(const std::string& name) {
    BASE_DCHECK_MAIN_THREAD();
    auto it = loaderByNameMap_.find(name);
    if (it == loaderByNameMap_.end()) return;
    auto loader = it->second;
    // Erased before the cancel, so a callback that the cancel may cause finds the loader
    // unregistered and posts nothing. The local pointer keeps the loader alive meanwhile.
    loaderByNameMap_.erase(it);
    loader->cancel();
}

void QVLoadingManager::startAutoMode() {
    // Set first, since nextAutoItemLoader does nothing in another state.
    autoModeState_ = Running;
    nextAutoItemLoader();
}

void QVLoadingManager::stopAutoMode() {
    autoModeState_ = Stopped;
}

void QVLoadingManager::nextAutoItemLoader() {
    BASE_DCHECK_MAIN_THREAD();
    if (autoModeState_ != Running) return;
    for (const auto& [name, loader] : loaderByNameMap_) {
        if (!loader->autoLoading()) continue;
        loader->autoLoadingStart();  // a running loader just goes on
        // One loader at a time: with automatic loaders "a" and "b", "a" starts, and "b" follows
        // once ended has removed "a". Nothing may use the loop's references after the start, as an
        // ending loader leaves the map.
        return;
    }
    stopAutoMode();
}

bool QVLoadingManager::isRegistered(const QVItemLoader& loader) const {
    auto it = loaderByNameMap_.find(loader.name());
    // The name alone is not enough: a loader replaced under its name still has this manager as its
    // delegate, and its late callbacks must not pass for those of the new one.
    return it != loaderByNameMap_.end() && it->second.get() == &loader;
}

void QVLoadingManager::loaderDidReceiveResponse(QVItemLoader& loader,
                                                const net::HttpResponse& response) {
    if (!isRegistered(loader)) return;
    post(QVLoadingManagerDidReceiveResponseNotification, loader,
         {{QVLoadingManagerUserInfoResponseKey,
           base::Dictionary{{"statusCode", response.statusCode},
                            {"url", response.url},
                            {"expectedContentLength", response.expectedContentLength}}}});
}

void QVLoadingManager::loaderDidRecieveDataWithProgress(QVItemLoader& loader, float progress) {
    if (!isRegistered(loader)) return;
    post(QVLoadingManagerDidReceiveDataNotification, loader,
         {{QVLoadingManagerUserInfoProgressKey, double(progress)}});
}

void QVLoadingManager::loaderDidFinishLoading(QVItemLoader& loader) {
    if (!isRegistered(loader)) return;
    post(QVLoadingManagerDidFinishNotification, loader, {});
    // Runs after the post, so observers can still look the loader up by name when the notification
    // goes out.
    ended(loader);
}

void QVLoadingManager::loaderDidFailWithError(QVItemLoader& loader,
                                              const std::optional<base::Error>& error) {
    if (!isRegistered(loader)) return;
    base::Dictionary info;
    if (error)
        info[QVLoadingManagerUserInfoErrorKey] =
            base::Dictionary{{"domain", error->domain()},
                             {"code", error->code()},
                             {"description", error->localizedDescription()}};
    post(QVLoadingManagerDidFailNotification, loader, std::move(info));
    ended(loader);
}

void QVLoadingManager::ended(QVItemLoader& loader) {
    bool automatic = loader.autoLoading();
    // The map may hold the last owning pointer, so this one keeps the loader alive until the next
    // has been started.
    auto keep = loader.shared_from_this();
    removeLoaderWithName(loader.name());
    if (automatic) nextAutoItemLoader();
}
