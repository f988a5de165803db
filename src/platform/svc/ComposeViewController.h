#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace gfx {
class Image;
}

namespace svc {

enum class ComposeViewControllerResult { Cancelled = 0, Done = 1 };

// A post as the compose sheet handed it on.
struct ComposedPost {
    std::string serviceType;
    std::string text;
    std::vector<std::string> urls;
    std::size_t images = 0;
    ComposeViewControllerResult result = ComposeViewControllerResult::Done;
};

// The device's compose sheet of a social service: the initial text, pictures and links, with
// Post and Cancel. A service is available when the device holds an account for it: the types
// listed in CORVANA_COMPOSE_SERVICES (comma-separated, e.g. "facebook,twitter"), or what a test
// sets. Nothing is sent anywhere; finished posts are recorded. Main thread.
class ComposeViewController : public ui::ViewController {
  public:
    static constexpr const char* kServiceTypeFacebook = "facebook";
    static constexpr const char* kServiceTypeTwitter = "twitter";
    static constexpr const char* kServiceTypeSinaWeibo = "sinaweibo";
    static constexpr const char* kServiceTypeTencentWeibo = "tencentweibo";
    static constexpr const char* kPostTitle = "Post";
    static constexpr const char* kCancelTitle = "Cancel";

    static bool isAvailableForServiceType(const std::string& serviceType);
    // Replaces the environment's list (tests).
    static void setAvailableServiceTypes(std::vector<std::string> types);
    // A sheet for any service type, available or not, as the device gives one.
    static std::shared_ptr<ComposeViewController> composeViewControllerForServiceType(
        const std::string& serviceType);

    explicit ComposeViewController(std::string serviceType);
    std::string className() const override { return "ComposeViewController"; }
    void loadView() override;

    const std::string& serviceType() const { return serviceType_; }
    bool setInitialText(const std::string& text);
    bool addImage(const std::shared_ptr<gfx::Image>& image);
    bool addURL(const std::string& url);
    const std::string& initialText() const { return text_; }
    const std::vector<std::shared_ptr<gfx::Image>>& images() const { return images_; }
    const std::vector<std::string>& urls() const { return urls_; }

    // Called once with the person's answer; the sheet does not close itself.
    std::function<void(ComposeViewControllerResult)> completionHandler;

    // The buttons.
    void post();
    void cancel();

    static std::vector<ComposedPost> finishedPosts();

  private:
    void finish(ComposeViewControllerResult result);

    std::string serviceType_;
    std::string text_;
    std::vector<std::shared_ptr<gfx::Image>> images_;
    std::vector<std::string> urls_;
    bool finished_ = false;
};

}  // namespace svc
