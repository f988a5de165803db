#pragma once

#include <memory>
#include <string>

#include "app/achievements/AchivementDO.h"
#include "platform/gfx/Color.h"
#include "platform/ui/TableViewCell.h"

class PJProgressView;
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// A row of the achievements list: the title with a progress bar and an "in progress" note while
// the item is open, or the badge of its kind once it is reached. Loaded from a layout file.
class AchivementCell : public ui::TableViewCell {
  public:
    static constexpr const char* kClassName = "AchivementCell";
    // The separator line the list adds to each cell's content view.
    static constexpr int kSeparatorTag = 222;

    std::string className() const override { return kClassName; }
    // Lets layout files name the class.
    static void registerClass();
    void bindOutlets(ui::OutletBinder& binder) override;

    // Shows the item; an open item's bar takes the colour and the progress (kept in 0...1).
    void updateWithAchivement(const AchivementDO& achivement, gfx::Color color);

    // The badge of a reached item of the kind; none for another kind.
    static std::string badgeName(int sectionType);

    const std::shared_ptr<ui::Label>& lbTitle() const { return lbTitle_; }
    const std::shared_ptr<ui::Label>& lbInProgress() const { return lbInProgress_; }
    const std::shared_ptr<PJProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::ImageView>& achImage() const { return achImage_; }

  private:
    // The bar's inner views are built once per cell, however often it is reused.
    void configureBarOnce();

    bool barConfigured_ = false;
    std::shared_ptr<ui::Label> lbTitle_;
    std::shared_ptr<ui::Label> lbInProgress_;
    std::shared_ptr<PJProgressView> progressView_;
    std::shared_ptr<ui::ImageView> achImage_;
};
