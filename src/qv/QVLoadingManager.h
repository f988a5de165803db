#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "qv/QVItemLoader.h"

// Notifications of QVLoadingManager; the object is the loader, the user info carries its name.
inline constexpr const char* QVLoadingManagerDidReceiveResponseNotification =
    "QVLoadingManagerDidReceiveResponseNotification";
inline constexpr const char* QVLoadingManagerDidReceiveDataNotification =
    "QVLoadingManagerDidReceiveDataNotification";
inline constexpr const char* QVLoadingManagerDidFinishNotification =
    "QVLoadingManagerDidFinishNotification";
inline constexpr const char* QVLoadingManagerDidFailNotification =
    "QVLoadingManagerDidFailNotification";
inline constexpr const char* QVLoadingManagerUserInfoNameKey = "name";
// A dictionary: "statusCode", "url", "expectedContentLength".
inline constexpr const char* QVLoadingManagerUserInfoResponseKey = "response";
inline constexpr const char* QVLoadingManagerUserInfoProgressKey = "progress";
// A dictionary: "domain", "code", "description"; absent when the failure has no error.
inline constexpr const char* QVLoadingManagerUserInfoErrorKey = "error";

// The shared registry of item loaders by name. It turns their callbacks into notifications,
// drops a loader once it finished or failed, and can run the automatic loaders one after
// another. Main thread.
class QVLoadingManager : public QVItemLoaderDelegate,
                         public std::enable_shared_from_this<QVLoadingManager> {
  public:
    enum AutoModeState { NeverStarted = 0, Stopped = 1, Running = 2 };

    static std::shared_ptr<QVLoadingManager> manager();

    // Ignored without a name; otherwise becomes the loader's delegate and keeps it under its
    // name, in place of any loader of that name (which is not cancelled).
    void addLoader(const std::shared_ptr<QVItemLoader>& loader);
    std::shared_ptr<QVItemLoader> addLoaderWithName(const std::string& name,
                                                    const std::string& localPath,
                                                    const std::string& serverPath,
                                                    bool startImmediately);
    std::shared_ptr<QVItemLoader> loaderWithName(const std::string& name) const;
    // Cancels and drops the loader of that name.
    void removeLoaderWithName(const std::string& name);

    void startAutoMode();
    void stopAutoMode();  // a running loader goes on
    // Starts the first automatic loader (by name) while running; none left: stops.
    void nextAutoItemLoader();
    AutoModeState autoModeState() const { return autoModeState_; }
    void setAutoModeState(AutoModeState state) { autoModeState_ = state; }

    void loaderDidReceiveResponse(QVItemLoader& loader, const net::HttpResponse& response) override;
    void loaderDidRecieveDataWithProgress(QVItemLoader& loader, float progress) override;
    void loaderDidFinishLoading(QVItemLoader& loader) override;
    void loaderDidFailWithError(QVItemLoader& loader,
                                const std::optional<base::Error>& error) override;

  private:
    bool isRegistered(const QVItemLoader& loader) const;
    void ended(QVItemLoader& loader);

    std::map<std::string, std::shared_ptr<QVItemLoader>> loaderByNameMap_;
    AutoModeState autoModeState_ = NeverStarted;
};
