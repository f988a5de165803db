#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
}

namespace svc {

// The device's activity sheet, in the device's language: what is shared (the subject, texts and
// links) over one tile per activity the caller did not exclude, and Cancel. Choosing an activity or
// cancelling closes the sheet (when it was presented modally) and calls the completion, always,
// once. Main thread.
class ActivityViewController : public ui::ViewController {
  public:
    static constexpr const char* kActivityTypeMail = "activity.mail";
    static constexpr const char* kActivityTypeMessage = "activity.message";
    static constexpr const char* kActivityTypePostToFacebook = "activity.facebook";
    static constexpr const char* kActivityTypePostToTwitter = "activity.twitter";
    static constexpr const char* kActivityTypeCopyToPasteboard = "activity.copy";
    static constexpr const char* kActivityTypeAddToReadingList = "activity.reading-list";
    static constexpr const char* kActivityTypeAirDrop = "activity.airdrop";
    static constexpr const char* kCancelTitle = "Cancel";

    // The activities the device offers, in order, with their button titles.
    static const std::vector<std::pair<std::string, std::string>>& deviceActivities();
    // A title of the sheet ("Mail", "Cancel"...) in the device's language.
    static std::string activityText(const std::string& english);

    explicit ActivityViewController(base::Array items);
    std::string className() const override { return "ActivityViewController"; }
    void loadView() override;
    void viewWillLayoutSubviews() override;

    const base::Array& activityItems() const { return items_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    // Key-value settings ("subject").
    void setValueForKey(const base::Value& value, const std::string& key) { values_[key] = value; }
    base::Value valueForKey(const std::string& key) const;
    // The activities shown, in order.
    std::vector<std::string> offeredActivityTypes() const;

    // (activity type or "" when cancelled, completed)
    std::function<void(const std::string&, bool)> completionHandler;

    void performActivity(const std::string& type);
    void cancel();

  protected:
    // What is shared, laid out at a width (none when nothing is): built once, at the width the
    // sheet is shown at, and again only when that width changes.
    virtual std::shared_ptr<ui::View> itemsPreview(double width) const;

  private:
    static constexpr double kSheetMargin = 8;
    static constexpr double kCornerRadius = 12;
    static constexpr double kTileWidth = 76;
    static constexpr double kTileHeight = 92;
    static constexpr double kIconSide = 60;

    void finish(const std::string& type, bool completed);
    // Places the sheet for the view's size: rebuilt when the size changed.
    void layoutSheet();
    static int tilesPerRow(double inner);
    // The panel's height at an inner width below what is shared: the rows of tiles.
    double panelHeight(double inner, const std::shared_ptr<ui::View>& preview) const;
    std::shared_ptr<ui::View> activityTile(const std::string& type, gfx::Rect frame);
    void addAction(ui::Button& button, std::function<void(ActivityViewController&)> action);

    base::Array items_;
    std::vector<std::string> excluded_;
    base::Value values_;
    bool finished_ = false;
    std::shared_ptr<ui::Button> cancel_;
    std::shared_ptr<ui::View> panel_;
    gfx::Size laidOut_;
    double laidOutPanelHeight_ = 0;
    // The preview last built, and its width.
    std::shared_ptr<ui::View> previewAt(double width) const;
    mutable std::shared_ptr<ui::View> preview_;
    mutable double previewWidth_ = 0;
    mutable bool previewBuilt_ = false;
};

}  // namespace svc
