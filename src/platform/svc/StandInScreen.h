#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemTexts.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace svc {

// Builds the plain screen of a device sheet: a bar of buttons at the top, then labelled lines,
// so the terminal shows what the sheet holds and can finish it. Buttons are bound weakly to the
// owning screen.
class StandInScreen {
  public:
    enum Place { Left, Middle, Right };

    explicit StandInScreen(ui::ViewController& owner)
        : owner_(owner), root_(std::make_shared<ui::View>(ui::Device::current().screenBounds())) {
        root_->setBackgroundColor(gfx::Color::white());
    }

    template <typename Screen>
    void button(const std::string& title, Place place, std::function<void(Screen&)> action) {
        const double width = root_->bounds().width();
        const double x = place == Left ? 8 : place == Middle ? width / 2 - 50 : width - 108;
        addButton(ui::systemText(title), {x, 20, 100, 44}, std::move(action));
        // The left button leaves the screen: `back` finds it by that role in any language.
        if (place == Left) root_->subviews().back()->setOutletName("cancelButton");
    }

    // A full-width button on its own line (a list of choices).
    template <typename Screen>
    void choice(const std::string& title, std::function<void(Screen&)> action) {
        addButton(title, {8, y_, root_->bounds().width() - 16, 40}, std::move(action));
        y_ += 44;
    }

    void line(const std::string& label, const std::string& value) { add(label + ": " + value, 1); }
    // A text that may run over several lines.
    void text(const std::string& label, const std::string& value) { add(label + ": " + value, 0); }

    std::shared_ptr<ui::View> take() { return root_; }

  private:
    template <typename Screen>
    void addButton(const std::string& title, gfx::Rect frame, std::function<void(Screen&)> action) {
        auto b = ui::Button::create(ui::Button::Type::System, frame);
        b->setTitle(title, ui::ControlState::Normal);
        std::weak_ptr<ui::ViewController> weak = owner_.weak_from_this();
        b->addTarget(
            owner_.shared_from_this(),
            [weak, action = std::move(action)](const std::shared_ptr<ui::Control>&) {
                if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock())) action(*self);
            },
            ui::ControlEvent::TouchUpInside);
        root_->addSubview(b);
    }

    void add(const std::string& content, int lines) {
        const double width = root_->bounds().width() - 16;
        auto label = std::make_shared<ui::Label>(gfx::Rect{8, y_, width, 32});
        label->setNumberOfLines(lines);
        label->setText(content);
        if (lines == 0) {
            auto fit = label->sizeThatFits({width, 10000});
            label->setFrame({8, y_, width, std::max(32.0, fit.height)});
        }
        root_->addSubview(label);
        y_ += label->frame().height() + 4;
    }

    ui::ViewController& owner_;
    std::shared_ptr<ui::View> root_;
    double y_ = 72;
};

}  // namespace svc
