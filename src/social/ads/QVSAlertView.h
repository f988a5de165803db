#pragma once

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"

class QVSMessage;

// The alert of a plain server message; its button after the first opens `targetUrl`.
class QVSAlertView : public ui::AlertView {
  public:
    using ui::AlertView::AlertView;
    std::string className() const override { return "QVSAlertView"; }

    // Title and text of the message; its no- and yes-button titles (each when not empty), or
    // "OK" alone; the ads marketplace as delegate when the message has a target URL.
    static std::shared_ptr<QVSAlertView> alertViewWithMessage(const QVSMessage& message);

    const std::string& targetUrl() const { return targetUrl_; }
    void setTargetUrl(std::string url) { targetUrl_ = std::move(url); }

  private:
    std::string targetUrl_;
};
