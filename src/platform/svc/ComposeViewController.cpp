/*
 * Collects a post's content, shows it on a simple screen and records the answer. Text, pictures
 * and links have to be added before the view loads, because loadView copies them into the screen
 * once. Post and Cancel both end in finish, which stores the result in state shared by all sheets
 * and then tells the caller.
 */
#include "platform/svc/ComposeViewController.h"

#include <algorithm>
#include <optional>

#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Color.h"
#include "platform/svc/StandInScreen.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace svc {

namespace {

struct ComposeState {
    // Unset means the environment has not been read yet, while an empty list means that no service
    // is available.
    std::optional<std::vector<std::string>> available;
    std::vector<ComposedPost> finished;
};

ComposeState& composeState() {
    static base::SharedSlot<ComposeState> slot;
    return *slot.get();
}

// Names are trimmed and lowercased and empty parts dropped, so " Facebook, ,twitter" gives
// "facebook" and "twitter".
std::vector<std::string> environmentServices() {
    std::vector<std::string> out;
    for (const auto& part :
         base::text::split(base::environmentValue("CORVANA_COMPOSE_SERVICES", ""), ",")) {
        auto name = base::text::asciiLowercase(base::text::trim(part));
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

}  // namespace

bool ComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    auto& s = composeState();
    // The environment is read at the first query and kept, so later changes to the variable are
    // not seen. The comparison is exact, so callers must pass the lowercase type.
    if (!s.available) s.available = environmentServices();
    return std::find(s.available->begin(), s.available->end(), serviceType) != s.available->end();
}

void ComposeViewController::setAvailableServiceTypes(std::vector<std::string> types) {
    composeState().available = std::move(types);
}

std::shared_ptr<ComposeViewController> ComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType) {
    return std::make_shared<ComposeViewController>(serviceType);
}

ComposeViewController::ComposeViewController(std::string serviceType)
    : ui::ViewController(std::string()), serviceType_(std::move(serviceType)) {}

void ComposeViewController::loadView() {
    StandInScreen screen(*this);
    screen.button<ComposeViewController>(kCancelTitle, StandInScreen::Left,
                                         [](ComposeViewController& c) { c.cancel(); });
    screen.button<ComposeViewController>(kPostTitle, StandInScreen::Right,
                                         [](ComposeViewController& c) { c.post(); });
    screen.line("Service", serviceType_);
    screen.text("Text", text_);
    for (const auto& url : urls_) screen.line("Link", url);
    if (!images_.empty()) screen.line("Pictures", std::to_string(images_.size()));
    setView(screen.take());
}

bool ComposeViewController::setInitialText(const std::string& text) {
    // Once the screen is built a new text would not appear on it, so the change is refused and
    // false tells the caller. addImage and addURL follow the same rule and also refuse a null
    // picture or an empty link.
    if (isViewLoaded()) return false;
    text_ = text;
    return true;
}

bool ComposeViewController::addImage(const std::shared_ptr<gfx::Image>& image) {
    if (isViewLoaded() || !image) return false;
    images_.push_back(image);
    return true;
}

bool ComposeViewController::addURL(const std::string& url) {
    if (isViewLoaded() || url.empty()) return false;
    urls_.push_back(url);
    return true;
}

void ComposeViewController::post() {
    finish(ComposeViewControllerResult::Done);
}

void ComposeViewController::cancel() {
    finish(ComposeViewControllerResult::Cancelled);
}

void ComposeViewController::finish(ComposeViewControllerResult result) {
    BASE_DCHECK_MAIN_THREAD();
    if (finished_) return;
    // Set before the handler runs, so a handler that calls post or cancel again cannot record a
    // second answer.
    finished_ = true;
    // Recorded ahead of the handler, which can therefore already find this post in finishedPosts.
    // Cancelled sheets are recorded too, and of the pictures just their number is kept.
    composeState().finished.push_back({serviceType_, text_, urls_, images_.size(), result});
    LOG_INFO("compose sheet {}: {}", serviceType_,
             result == ComposeViewControllerResult::Done ? "posted" : "cancelled");
    if (completionHandler) completionHandler(result);
}

std::vector<ComposedPost> ComposeViewController::finishedPosts() {
    return composeState().finished;
}

}  // namespace svc
