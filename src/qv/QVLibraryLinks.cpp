/*
 * Lets links typed at the terminal open the library's screens and send mail. registerTerminalLinks
 * installs handle, which picks an action by the link's path and passes the parsed parameters on.
 * Actions that show a screen first ask topScreen where to put it, and log a warning and stop when
 * there is none. The two pickers share one PickerResults object, which serves as their delegate,
 * owns the tablet popover and shows the choice in an alert, so its popover state must outlast the
 * link that opened it.
 */
#include "qv/QVLibraryLinks.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/base/DateFormatter.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Subscription.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/Window.h"
#include "qv/QVDateController.h"
#include "qv/QVLibraryScreensController.h"
#include "qv/QVLocalization.h"
#include "qv/QVMailer.h"
#include "qv/QVRate.h"
#include "qv/QVSingleSelectController.h"
#include "qv/ZTLoggerTableViewController.h"

namespace {

// A missing parameter and an empty one look the same to callers, which then apply their own
// default or refuse the link.
std::string field(const std::map<std::string, std::string>& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Tells the person at the terminal how the relay answered.
class MailResult : public QVMailerDelegate {
  public:
    void mailerDidFinish(QVMailer&) override { show("Mail relay", "Mail sent"); }
    void mailerDidFail(QVMailer& mailer) override {
        // When the relay was not asked, or did not answer, the alert says why.
        if (const auto& error = mailer.error())
            show("Mail not sent", error->localizedDescription());
        else
            show("Mail relay", "Mail not sent");
    }

  private:
    static void show(const std::string& title, const std::string& message) {
        auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, "OK",
                                                     std::vector<std::string>{});
        alert->show();
    }
};

// The static slot holds the delegate beyond this call, because the mailer's answer comes after
// sendMail has returned.
std::shared_ptr<MailResult> mailResult() {
    static base::SharedSlot<MailResult> slot;
    return slot.get();
}

void sendMail(const std::map<std::string, std::string>& params) {
    const std::string email = field(params, "email");
    const std::string subject = field(params, "subject");
    const std::string text = field(params, "text");
    // All three are required; a link without a subject, say, stops here and no mailer is created.
    if (email.empty() || subject.empty() || text.empty()) {
        LOG_WARNING("qv link: a mail needs email, subject and text");
        return;
    }
    QVMailer::create(mailResult(), email, subject, text);  // keeps itself until it is done
}

// Follows the chain of presented screens to its end: if the root shows A and A shows B, the result
// is B. It is null when there is no key window or the window has no root.
std::shared_ptr<ui::ViewController> topScreen() {
    auto window = ui::Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

// Over whatever the application window shows.
void presentScreens() {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("qv link: no screen to show the library's screens over");
        return;
    }
    top->presentViewController(QVLibraryScreensController::create(), true);
}

// Closes the pickers the links open and tells the result in an alert; shows a tablet's picker in
// a popover in the middle of the window, again after each turn.
class PickerResults : public QVSingleSelectControllerDelegate, public QVDateControllerDelegate {
  public:
    // Leaving without a choice passes an empty callback, so the picker closes and no alert
    // follows.
    void willDismissQVSingleSelectController(QVSingleSelectController& picker) override {
        close(picker, {});
    }
    void qvSingleSelectControllerDidSelectItemAtIndex(QVSingleSelectController& picker,
                                                      int index) override {
        const auto& list = picker.list();
        // An index outside the list gives an empty string instead of a read past its end; the
        // alert still appears, without an item. The string is captured by value, so the alert does
        // not depend on the picker still being there.
        std::string item = index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : "";
        close(picker, [item] { tell("Selected", item); });
    }
    void willDismissDateController(QVDateController& picker) override { close(picker, {}); }
    void dateControllerDidSelectDate(QVDateController& picker, base::Time date) override {
        // The text is made before closing, while the picker's mode and zone can still be read.
        std::string shown = shownDate(picker, date);
        close(picker, [shown] { tell(shown, ""); });
    }

    // The picked date as a person reads it: in the application's language and the picker's
    // zone, with what the picker picks (a day, a time of day or both).
    static std::string shownDate(QVDateController& picker, base::Time date) {
        const auto& wheels = *picker.picker();
        const auto mode = wheels.datePickerMode();
        // Time mode gives a time alone, DateAndTime gives both, and the remaining modes give a day
        // alone.
        const bool withDate = mode != ui::DatePicker::Mode::Time;
        const bool withTime =
            mode == ui::DatePicker::Mode::Time || mode == ui::DatePicker::Mode::DateAndTime;
        const base::Locale locale(QVLocalization::applicationLanguage());
        // A picker without a zone of its own falls back to the default zone.
        const base::TimeZone zone = wheels.timeZone().value_or(base::TimeZone::defaultTimeZone());
        return base::DateFormatter(base::DateFormatter::stylePattern(locale, withDate, withTime),
                                   locale, zone)
            .format(date);
    }

    // The picker in its stack, in a popover as large as the picker's preferred size and the bar.
    void showInPopover(const std::shared_ptr<ui::ViewController>& over,
                       const std::shared_ptr<QVViewController>& picker) {
        // The navigation controller puts a bar above the picker, so the popover's height below is
        // the picker's plus the bar's: a list 300 high gets 300 + kHeight.
        auto stack = std::make_shared<ui::NavigationController>(picker);
        popover_ = std::make_shared<ui::PopoverController>(stack);
        const gfx::Size size = picker->preferredContentSize();
        popover_->setPopoverContentSize({size.width, size.height + ui::NavigationBar::kHeight});
        // Both hooks live no longer than this object, which owns the popover and the observation.
        popover_->didDismiss = [this](const std::shared_ptr<ui::PopoverController>&) {
            // Covers a popover closed without close() being called. Dropping the observation too
            // means that later turns of the device no longer call showAgain.
            popover_.reset();
            turnObservation_ = {};
        };
        // Held weakly, so waiting for a turn does not keep the screen underneath alive.
        over_ = over;
        popover_->presentPopoverFromRect({}, over->view(), true);
        // Assigning here replaces the observation of an earlier popover, so a turn is handled
        // once, for the current one.
        turnObservation_ = base::NotificationCenter::defaultCenter().addObserver(
            ui::Device::kOrientationDidChangeNotification,
            [this](const base::Notification&) { showAgain(); });
    }

  private:
    // Runs on each turn while observed. It does nothing if the popover is gone or hidden or the
    // screen beneath no longer exists; otherwise it presents the same popover again, unanimated,
    // to fit the turned view.
    void showAgain() {
        auto over = over_.lock();
        if (popover_ && popover_->isPopoverVisible() && over)
            popover_->presentPopoverFromRect({}, over->view(), false);
    }

    // Serves both ways of showing a picker; a set popover_ means the tablet's. There the popover
    // is dismissed, not the picker, and `then` runs directly after the call. On a phone `then`
    // goes along with the dismissal as its completion.
    void close(ui::ViewController& picker, std::function<void()> then) {
        // The exchange empties the member first and keeps the popover alive in the local variable
        // until the dismissal call has returned.
        if (auto popover = std::exchange(popover_, nullptr)) {
            turnObservation_ = {};
            popover->dismissPopoverAnimated(true);
            if (then) then();
            return;
        }
        picker.dismissViewControllerAnimated(true, std::move(then));
    }

    static void tell(const std::string& title, const std::string& message) {
        auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, "OK",
                                                     std::vector<std::string>{});
        alert->show();
    }

    // Set while a tablet's picker is open and empty otherwise; close() relies on this to tell the
    // two cases apart.
    std::shared_ptr<ui::PopoverController> popover_;
    std::weak_ptr<ui::ViewController> over_;
    base::Subscription turnObservation_;
};

// Both pickers and showInPopover must get the same object, or close() would not find the popover
// it has to dismiss.
std::shared_ptr<PickerResults> pickerResults() {
    static base::SharedSlot<PickerResults> slot;
    return slot.get();
}

// The template parameter is the tablet or the phone class; the set-up is the same for both.
template <class Picker>
std::shared_ptr<Picker> makeSelect(const std::map<std::string, std::string>& params) {
    auto select = std::make_shared<Picker>();
    select->setList(base::text::split(field(params, "items"), ","));
    // Counted from 0: with items=a,b,c an index of 2 marks c. A missing or non-numeric index marks
    // the first row.
    select->setSelectedIndex(int(base::text::leadingInteger(field(params, "index")).value_or(0)));
    select->setDelegate(pickerResults());
    return select;
}

template <class Picker>
std::shared_ptr<Picker> makeDate(const std::map<std::string, std::string>& params) {
    auto date = std::make_shared<Picker>();
    // Without a readable start the screen keeps the start date it has by default.
    if (auto start = base::text::leadingInteger(field(params, "start")))
        date->setStartDate(base::Time::fromSeconds(double(*start)));
    // Any value other than "time" leaves the mode as the screen set it.
    if (field(params, "mode") == "time") date->setTimeMode();
    date->setDelegate(pickerResults());
    return date;
}

// A tablet's list is as large as its rows at the date screen's width.
std::shared_ptr<QVViewController> sizedForPopover(
    const std::shared_ptr<QVSingleSelectController>& select) {
    // The order matters: the rows are laid out at the final width first, and only then is the
    // table's content height read. Read earlier, the height could belong to another width or to
    // rows not yet laid out.
    const auto& view = select->view();
    view->setFrame({0, 0, ui::PopoverController::kDefaultWidth, view->frame().height()});
    view->layoutIfNeeded();
    select->setPreferredContentSize(
        {ui::PopoverController::kDefaultWidth, select->tableView()->contentSize().height});
    return select;
}

// "select": the strings of "items" (comma-separated), "index" marked; "date": a date screen. On a
// tablet either comes in a popover of its size, on a phone over the whole screen.
void presentPicker(const std::string& what, const std::map<std::string, std::string>& params) {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("qv link: no screen to show a picker over");
        return;
    }
    if (ui::Device::current().isPad()) {
        // The list is measured first because showInPopover takes its size from
        // preferredContentSize; the date screen is passed on with the size it already has.
        pickerResults()->showInPopover(
            top, what == "select"
                     ? sizedForPopover(makeSelect<QVSingleSelectController_iPad>(params))
                     : makeDate<QVDateController_iPad>(params));
        return;
    }
    // `what` is "select" or "date" here, as handle lets no other path through, so the else branch
    // means a date.
    std::shared_ptr<QVViewController> picker;
    if (what == "select")
        picker = makeSelect<QVSingleSelectController_iPhone>(params);
    else
        picker = makeDate<QVDateController_iPhone>(params);
    // Wrapped in a navigation controller, like the tablet's popover content, so the picker has a
    // bar on a phone as well.
    top->presentViewController(std::make_shared<ui::NavigationController>(picker), true);
}

// The log viewer of one context over the top screen, fed by the log; once attached it is
// brought back into sight.
void showLogViewer(const std::map<std::string, std::string>& params) {
    // Held weakly, so this slot does not keep a closed viewer alive. A viewer that still exists
    // but has no parent counts as closed, and a new one is attached. While one is attached, the
    // context in a further link is ignored.
    static base::SharedSlot<std::weak_ptr<ZTLoggerTableViewController>> attached;
    if (auto viewer = attached.get()->lock(); viewer && viewer->parentViewController()) {
        viewer->setLogViewPositionAnimated(0);
        return;
    }
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("qv link: no screen to show the log viewer over");
        return;
    }
    // Without a readable context the viewer is attached for context 0.
    auto context = base::text::leadingInteger(field(params, "context")).value_or(0);
    auto viewer = ZTLoggerTableViewController::attachToViewController(top, int(context));
    base::log::addSink(viewer->sink());
    *attached.get() = viewer;
}

// Paths are compared exactly, and an unknown one is logged and has no other effect. The link's
// parameters are parsed once here and shared by all branches.
void handle(const ui::TerminalLinks::Link& link) {
    BASE_DCHECK_MAIN_THREAD();
    auto params = link.parameters();
    if (link.path == "rate") {
        // Just the exact value "1" forces the prompt; "force=true" is treated like no force at
        // all.
        QVRate::sharedInstance()->promptForRatingIfPossibleWithMessage(
            "", field(params, "force") == "1", nullptr);
    } else if (link.path == "mail") {
        sendMail(params);
    } else if (link.path == "screens") {
        presentScreens();
    } else if (link.path == "log") {
        showLogViewer(params);
    } else if (link.path == "select" || link.path == "date") {
        presentPicker(link.path, params);
    } else {
        LOG_WARNING("qv link: nothing is called '{}'", link.path);
    }
}

}  // namespace

// The list of pairs is descriptive text and does not steer handle, so a new path needs both a
// branch there and an entry here. Square brackets mark parts that may be left out, angle brackets
// stand for values to fill in.
void QVLibraryLinks::registerTerminalLinks(const std::string& scheme) {
    ui::TerminalLinks::registerHandler(
        scheme, kHost, handle,
        {{"rate[?force=1]", "the rate prompt (force=1: whatever the counts say)"},
         {"mail?email=<to>&subject=<s>&text=<t>", "one mail through the web host's relay"},
         {"screens", "the library's own screens"},
         {"log[?context=<n>]", "the log viewer"},
         {"select?items=a,b,c&index=<n>", "a selection list"},
         {"date?start=<seconds>[&mode=time]", "a date screen"}});
}
