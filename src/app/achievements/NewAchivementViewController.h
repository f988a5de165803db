#pragma once

#include <memory>
#include <string>

#include "app/achievements/AchivementDO.h"
#include "app/look/BaseViewController.h"

namespace gfx {
class Color;
class Image;
}  // namespace gfx
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// Told when the completed-achievement popup closes.
class NewAchivementViewControllerDelegate {
  public:
    virtual ~NewAchivementViewControllerDelegate() = default;
    virtual void newAchivementViewControllerDidClose() = 0;
};

// The completed-achievement popup: the completion text as title, the item's title, the big
// picture of its kind and the share button. Without a delegate the share button does nothing.
class NewAchivementViewController : public BaseViewController {
  public:
    static constexpr const char* kIPhoneNibName = "NewAchivementViewController_iPhone";
    static constexpr const char* kIPadNibName = "NewAchivementViewController_iPad";
    static constexpr const char* kShareTitleKey = "Share on Facebook";

    NewAchivementViewController(const std::string& nibName,
                                std::shared_ptr<AchivementDO> achivement);
    std::string className() const override { return "NewAchivementViewController"; }

    void setDelegate(std::weak_ptr<NewAchivementViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<NewAchivementViewControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    const std::shared_ptr<AchivementDO>& achivement() const { return achivement_; }

    // The screen the popup shows over; unset, the delegate when it is a screen.
    void setPopupHost(std::weak_ptr<ui::ViewController> host) { popupHost_ = std::move(host); }

    void bindOutlets(ui::OutletBinder& binder) override;
    void viewDidLoad() override;

    // The share button: with a delegate, closes the popup (posting joins here).
    void didClose(const std::shared_ptr<ui::View>& sender);
    // Tells the delegate and removes the popup.
    void didDismiss(const std::shared_ptr<ui::View>& sender);

    // "ach_train_big" (days), "ach_circle_big" (cycled), "ach_time_big" (timed and any other).
    static std::string bigAchivementImageName(int sectionType);
    static gfx::Color sectionColor(int sectionType);
    // The picture of the item's kind; none in the shared class.
    virtual std::shared_ptr<gfx::Image> bigAchivementImage() const;

    const std::shared_ptr<ui::Label>& lbTitle() const { return lbTitle_; }
    const std::shared_ptr<ui::Label>& lbDescription() const { return lbDescription_; }
    const std::shared_ptr<ui::ImageView>& imageAchiveBig() const { return imageAchiveBig_; }
    const std::shared_ptr<ui::Button>& btnClose() const { return btnClose_; }

  protected:
    // The device's fonts: HelveticaNeue-Bold for the title, HelveticaNeue for the description,
    // HelveticaNeue-Medium for the button.
    void applyFonts(double title, double description, double button);

  private:
    std::shared_ptr<AchivementDO> achivement_;
    std::weak_ptr<NewAchivementViewControllerDelegate> delegate_;
    std::weak_ptr<ui::ViewController> popupHost_;
    std::shared_ptr<ui::Label> lbTitle_;
    std::shared_ptr<ui::Label> lbDescription_;
    std::shared_ptr<ui::ImageView> imageAchiveBig_;
    std::shared_ptr<ui::Button> btnClose_;
};

// The phone's popup; its layout takes "_5" on a screen 568 points tall, "_4" otherwise.
class NewAchivementViewController_iPhone : public NewAchivementViewController {
  public:
    static std::shared_ptr<NewAchivementViewController_iPhone> create(
        const std::string& nibName, std::shared_ptr<AchivementDO> achivement);
    NewAchivementViewController_iPhone(const std::string& nibName,
                                       std::shared_ptr<AchivementDO> achivement);
    std::string className() const override { return "NewAchivementViewController_iPhone"; }
    // The shared filling, then the phone's fonts; the title is sized to its text and centred.
    void viewDidLoad() override;
    std::shared_ptr<gfx::Image> bigAchivementImage() const override;
};

// The tablet's popup.
class NewAchivementViewController_iPad : public NewAchivementViewController {
  public:
    static std::shared_ptr<NewAchivementViewController_iPad> create(
        const std::string& nibName, std::shared_ptr<AchivementDO> achivement);
    NewAchivementViewController_iPad(const std::string& nibName,
                                     std::shared_ptr<AchivementDO> achivement);
    std::string className() const override { return "NewAchivementViewController_iPad"; }
    // The shared filling, then the tablet's fonts.
    void viewDidLoad() override;
    std::shared_ptr<gfx::Image> bigAchivementImage() const override;
};
