/*
 * Declares a control that holds its segments as parallel vectors and its choice as a single index.
 * Callers edit segments and selection through the public methods, while taps arrive through the
 * protected override and end in a ValueChanged event.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace gfx {
class Image;
}

namespace ui {

// Equal segments with titles or images; a tap chooses one and sends ValueChanged.
class SegmentedControl : public Control {
  public:
    // Lies below every valid index, so it cannot be mistaken for a segment.
    static constexpr int kNoSegment = -1;

    SegmentedControl();
    explicit SegmentedControl(std::vector<std::string> titles);
    std::string className() const override { return "SegmentedControl"; }

    // The titles vector is the one source of the count, so a segment without text still needs an
    // entry there.
    int numberOfSegments() const { return int(titles_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    std::string titleForSegmentAtIndex(int index) const;
    void setTitle(const std::string& title, int index);
    void setImage(std::shared_ptr<gfx::Image> image, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    // This overload would hide the one inherited from Control, which the using line brings back
    // for the control as a whole.
    void setEnabled(bool enabled, int index);
    using Control::setEnabled;
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool m) { momentary_ = m; }
    gfx::Rect segmentRect(int index) const;

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    std::vector<std::string> visibleTexts() const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  protected:
    void tapped(gfx::Point p) override;

  private:
    // The three vectors have the same length and share indices; an insert or erase must touch all
    // of them.
    std::vector<std::string> titles_;
    // Null means that the title is drawn.
    std::vector<std::shared_ptr<gfx::Image>> images_;
    std::vector<bool> enabled_;
    int selected_ = kNoSegment;
    // When set, a tap leaves nothing selected once its actions have run.
    bool momentary_ = false;
};

}  // namespace ui
