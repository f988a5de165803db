/*
 * Holds what a bar shows for one item, along with the action that perform() runs. The setters only
 * store their value and notify nobody, so a change shows when the item is next read. Title, image
 * and custom view are independent: setting one does not clear the others.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace gfx {
class Image;
}

namespace ui {

class View;

// An item of a navigation bar or toolbar: a title, an image or a custom view, with an action.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
  public:
    enum class Style { Plain, Bordered, Done };
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem() = default;
    BarButtonItem(std::string title, Style style, Action action);
    BarButtonItem(std::shared_ptr<gfx::Image> image, Style style, Action action);
    // Such an item starts with no action, so perform() does nothing until setAction() is called.
    explicit BarButtonItem(std::shared_ptr<View> customView);

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::shared_ptr<gfx::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<gfx::Image> i) { image_ = std::move(i); }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> v) { customView_ = std::move(v); }
    Style style() const { return style_; }
    void setStyle(Style s) { style_ = s; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    void setAction(Action a) { action_ = std::move(a); }
    bool hasAction() const { return static_cast<bool>(action_); }

    // What a tap on the item does.
    void perform();

  private:
    std::string title_;
    std::shared_ptr<gfx::Image> image_;
    std::shared_ptr<View> customView_;
    Style style_ = Style::Plain;
    bool enabled_ = true;
    int tag_ = 0;
    // The action receives the item as its argument. Capturing a shared_ptr to the item instead
    // would form a cycle and keep it alive.
    Action action_;
};

}  // namespace ui
