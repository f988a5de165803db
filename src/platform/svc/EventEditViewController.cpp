/*
 * Builds the editor's view in code and reports how the editing ended. The editor works on its own
 * copy of the event: loadView() shows it, and save() takes the title back from the text field
 * before passing the event to the store. Both buttons lead through finish(), which tells the
 * weakly held delegate the outcome.
 */
#include "platform/svc/EventEditViewController.h"

#include "platform/base/DateFormatter.h"
#include "platform/base/Log.h"
#include "platform/base/ThreadCheck.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/SystemTexts.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace svc {

EventEditViewController::EventEditViewController(CalendarEvent event,
                                                 std::shared_ptr<EventStore> store)
    : ui::ViewController(std::string()), event_(std::move(event)), store_(std::move(store)) {}

void EventEditViewController::loadView() {
    const auto bounds = ui::Device::current().screenBounds();
    const double width = bounds.size.width;
    using ui::Autoresizing;
    auto root = std::make_shared<ui::View>(bounds);
    root->setBackgroundColor(gfx::Color::white());
    // Each button's outlet names its part, in any language. Save keeps to the right edge and the
    // lines take the width through a turn.
    auto button = [&](const char* title, const char* outlet, double x, unsigned resizing,
                      void (EventEditViewController::*action)()) {
        auto b = ui::Button::create(ui::Button::Type::System, {x, 20, 80, 44});
        b->setOutletName(outlet);
        b->setAutoresizingMask(resizing);
        b->setTitle(ui::systemText(title), ui::ControlState::Normal);
        // The action holds the editor weakly, since a strong capture would let the editor's own
        // view tree keep it alive. The cast is needed to get from the base class's pointer back to
        // this type, whose member the action is.
        b->addTarget(
            shared_from_this(),
            [weak = weak_from_this(), action](const std::shared_ptr<ui::Control>&) {
                if (auto self = std::dynamic_pointer_cast<EventEditViewController>(weak.lock()))
                    ((*self).*action)();
            },
            ui::ControlEvent::TouchUpInside);
        root->addSubview(b);
    };
    button(kCancelTitle, "cancelButton", 8, Autoresizing::None, &EventEditViewController::cancel);
    // An 80-wide button at width - 88 leaves 8 points at the right edge: on a 320-wide screen it
    // runs from 232 to 312.
    button(kSaveTitle, "saveButton", width - 88, Autoresizing::FlexibleLeftMargin,
           &EventEditViewController::save);
    titleField_ = std::make_shared<ui::TextField>(gfx::Rect{8, 72, width - 16, 32});
    titleField_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    titleField_->setAccessibilityLabel("Title");
    titleField_->setText(event_.title);
    root->addSubview(titleField_);
    base::DateFormatter format("yyyy-MM-dd HH:mm");
    // The title field ends at 72 + 32 = 104, so the lines start 8 below it, at 112, 144 and 176,
    // each 28 high with a gap of 4.
    double y = 112;
    for (const auto& line :
         {ui::systemText("Starts") + " " + format.format(event_.startDate),
          ui::systemText("Ends") + " " + format.format(event_.endDate), calendarLine()}) {
        auto label = std::make_shared<ui::Label>(gfx::Rect{8, y, width - 16, 28});
        label->setAutoresizingMask(Autoresizing::FlexibleWidth);
        label->setText(line);
        root->addSubview(label);
        y += 32;
    }
    setView(root);
}

// The default calendar is called "Calendar" itself: its line names it once.
std::string EventEditViewController::calendarLine() const {
    const auto caption = ui::systemText(kCalendarCaption);
    // The name is compared with the untranslated caption, while the line shows the translated one.
    // An event without a calendar gets the caption alone.
    if (event_.calendar.empty() || event_.calendar == kCalendarCaption) return caption;
    return caption + " " + event_.calendar;
}

void EventEditViewController::save() {
    // The field exists only once loadView() has run; before that the event keeps the title it came
    // with.
    if (titleField_) event_.title = titleField_->text();
    if (store_) {
        auto saved = store_->saveEvent(event_);
        if (!saved) LOG_WARNING("event editor: {}", saved.error().description());
    }
    finish(EventEditViewAction::Saved);
}

void EventEditViewController::cancel() {
    finish(EventEditViewAction::Canceled);
}

void EventEditViewController::finish(EventEditViewAction action) {
    BASE_DCHECK_MAIN_THREAD();
    if (finished_) return;
    // Set before the delegate is called, so a second tap, or a delegate that calls back into
    // cancel(), does not report another outcome.
    finished_ = true;
    if (auto delegate = delegate_.lock())
        delegate->eventEditViewControllerDidCompleteWithAction(*this, action);
}

}  // namespace svc
