#pragma once

#include <functional>
#include <memory>

#include "platform/base/Value.h"
#include "platform/svc/MessageComposeViewController.h"

namespace ui {
class ViewController;
}

// Shares through the text message composer: the body and the picture as a PNG attachment. The
// shared object keeps the completion of the last share that gave one.
class SSFrameworkSMS : public svc::MessageComposeViewControllerDelegate {
  public:
    using Completion = std::function<void(bool)>;
    static constexpr const char* kAttachmentTypeIdentifier = "public.data";
    static constexpr const char* kAttachmentFileName = "Corvana.png";

    static std::shared_ptr<SSFrameworkSMS> shared();
    // The destination object of the last share, the composer's delegate.
    static std::shared_ptr<SSFrameworkSMS>& holder();

    const Completion& smsBlock() const { return smsBlock_; }
    void setSmsBlock(Completion block) { smsBlock_ = std::move(block); }

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController);
    // The completion hears true for a sent message, false for a cancelled or failed one, and
    // nothing when the device gives no composer.
    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController,
                              Completion completion);
    static bool isAvailable() { return true; }

    void messageComposeViewControllerDidFinish(svc::MessageComposeViewController& controller,
                                               svc::MessageComposeResult result) override;

  private:
    Completion smsBlock_;
};
