#include "platform/svc/ActivityViewController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/svc/StandInScreen.h"

namespace svc {

const std::vector<std::pair<std::string, std::string>>& ActivityViewController::deviceActivities() {
    static const std::vector<std::pair<std::string, std::string>> list = {
        {kActivityTypeMessage, "Message"},
        {kActivityTypeMail, "Mail"},
        {kActivityTypePostToFacebook, "Facebook"},
        {kActivityTypePostToTwitter, "Twitter"},
        {kActivityTypeCopyToPasteboard, "Copy"},
        {kActivityTypeAddToReadingList, "Add to Reading List"},
        {kActivityTypeAirDrop, "AirDrop"},
    };
    return list;
}

ActivityViewController::ActivityViewController(base::Array items)
    : ui::ViewController(std::string()), items_(std::move(items)) {}

base::Value ActivityViewController::valueForKey(const std::string& key) const {
    const auto* v = values_.find(key);
    return v ? *v : base::Value();
}

std::vector<std::string> ActivityViewController::offeredActivityTypes() const {
    std::vector<std::string> out;
    for (const auto& [type, title] : deviceActivities())
        if (std::find(excluded_.begin(), excluded_.end(), type) == excluded_.end())
            out.push_back(type);
    return out;
}

void ActivityViewController::loadView() {
    using Self = ActivityViewController;
    StandInScreen screen(*this);
    screen.button<Self>(kCancelTitle, StandInScreen::Left, [](Self& c) { c.cancel(); });
    for (const auto& item : items_) {
        if (const auto* s = item.getString()) screen.text("Item", *s);
    }
    if (const auto* subject = values_.find("subject"); subject && subject->getString())
        screen.line("Subject", *subject->getString());
    for (const auto& type : offeredActivityTypes()) {
        for (const auto& [t, title] : deviceActivities()) {
            if (t != type) continue;
            screen.choice<Self>(title, [type](Self& c) { c.performActivity(type); });
        }
    }
    setView(screen.take());
}

void ActivityViewController::performActivity(const std::string& type) {
    finish(type, true);
}

void ActivityViewController::cancel() {
    finish("", false);
}

void ActivityViewController::finish(const std::string& type, bool completed) {
    BASE_DCHECK_MAIN_THREAD();
    if (finished_) return;
    finished_ = true;
    LOG_INFO("activity sheet: {}", completed ? type : std::string("cancelled"));
    auto handler = completionHandler;
    auto self = shared_from_this();
    if (presentingViewController()) {
        dismissViewControllerAnimated(true, [handler, type, completed, self] {
            if (handler) handler(type, completed);
        });
        return;
    }
    if (handler) handler(type, completed);
}

}  // namespace svc
