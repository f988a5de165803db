#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/FitnessLesson.h"
#include "app/look/BaseViewController.h"
#include "platform/svc/MailComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/RichTextLabel.h"

namespace ui {
class Button;
class Label;
class ScrollView;
}  // namespace ui

// Every exercise's sound and video in one go: a button that fetches whatever is missing, and a
// help text with the link of the language's content package, which a tap offers to mail.
class DownloadViewController : public BaseViewController,
                               public ui::RichTextLabelDelegate,
                               public svc::MailComposeViewControllerDelegate,
                               public ui::AlertViewDelegate {
  public:
    static constexpr const char* kMailSubject = "Dorvex";
    static constexpr const char* kContentPath = "/corvana/content-%@.zip";

    using BaseViewController::BaseViewController;
    std::string className() const override { return "DownloadViewController"; }

    // The content package of the current language on the content server.
    static std::string contentLink();
    // The help text for a language key, both placeholders filled with the link.
    static std::string helpText(const std::string& language, const std::string& link);
    // One exercise per distinct lessonId, in the order first met.
    static std::vector<FitnessLesson> distinctLessons(const std::vector<FitnessLesson>& all);

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;
    void topViewWilDidBackCustom();
    void didDownload();

    void richTextLabelDidSelectLink(ui::RichTextLabel& label, const std::string& url) override;
    void willDismissWithButtonIndex(ui::AlertView& alert, int index) override;
    void mailComposeControllerDidFinish(svc::MailComposeViewController& controller,
                                        svc::MailComposeResult result,
                                        const std::optional<base::Error>& error) override;

    const std::shared_ptr<ui::RichTextLabel>& lbTextDescription() const {
        return lbTextDescription_;
    }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

  protected:
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Button> btnDownload_;
    std::shared_ptr<ui::Label> lbDownload_;
    std::shared_ptr<ui::Label> lbOr_;
    std::shared_ptr<ui::RichTextLabel> lbTextDescription_;
};

class DownloadViewController_iPhone : public DownloadViewController {
  public:
    static constexpr const char* kClassName = "DownloadViewController_iPhone";
    // The layout name takes "_5" or "_4".
    static std::shared_ptr<DownloadViewController_iPhone> create(const std::string& nibName);
    using DownloadViewController::DownloadViewController;
    std::string className() const override { return kClassName; }
    void viewDidLoad() override;
};

class DownloadViewController_iPad : public DownloadViewController {
  public:
    static constexpr const char* kClassName = "DownloadViewController_iPad";
    static std::shared_ptr<DownloadViewController_iPad> create(const std::string& nibName);
    using DownloadViewController::DownloadViewController;
    std::string className() const override { return kClassName; }
    void viewDidLoad() override;
};
