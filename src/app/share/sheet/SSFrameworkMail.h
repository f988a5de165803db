#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/Value.h"
#include "platform/svc/MailComposeViewController.h"

namespace ui {
class ViewController;
}

// Shares through the mail composer: subject, body and the picture as a JPEG attachment. The
// shared object keeps the completion of the last share that gave one.
class SSFrameworkMail : public svc::MailComposeViewControllerDelegate {
  public:
    using Completion = std::function<void(bool)>;
    // Text key of the subject used when the destination gives none.
    static constexpr const char* kDefaultSubjectKey = "txt_shareMailDefaultSubject";
    static constexpr const char* kAttachmentFileName = "Corvana.jpg";
    static constexpr double kJpegQuality = 0.6;

    static std::shared_ptr<SSFrameworkMail> shared();
    // The destination object of the last share, the composer's delegate.
    static std::shared_ptr<SSFrameworkMail>& holder();

    const Completion& mailBlock() const { return mailBlock_; }
    void setMailBlock(Completion block) { mailBlock_ = std::move(block); }

    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController);
    // The completion hears true for a sent mail, false for a cancelled, saved or failed one, and
    // nothing when the composer reports an error or cannot be made.
    static void shareWithDict(const base::Value& dict, const base::Value& customParamsDict,
                              const std::shared_ptr<ui::ViewController>& viewController,
                              Completion completion);
    static bool isAvailable() { return true; }

    void mailComposeControllerDidFinish(svc::MailComposeViewController& controller,
                                        svc::MailComposeResult result,
                                        const std::optional<base::Error>& error) override;

  private:
    Completion mailBlock_;
};
