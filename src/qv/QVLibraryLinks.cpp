#include "qv/QVLibraryLinks.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/base/ThreadCheck.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TerminalLinks.h"
#include "platform/ui/Window.h"
#include "qv/QVDateController.h"
#include "qv/QVLibraryScreensController.h"
#include "qv/QVMailer.h"
#include "qv/QVRate.h"
#include "qv/QVSingleSelectController.h"
#include "qv/ZTLoggerTableViewController.h"

namespace {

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

std::shared_ptr<MailResult> mailResult() {
    static base::SharedSlot<MailResult> slot;
    return slot.get();
}

void sendMail(const std::map<std::string, std::string>& params) {
    const std::string email = field(params, "email");
    const std::string subject = field(params, "subject");
    const std::string text = field(params, "text");
    if (email.empty() || subject.empty() || text.empty()) {
        LOG_WARNING("qv link: a mail needs email, subject and text");
        return;
    }
    QVMailer::create(mailResult(), email, subject, text);  // keeps itself until it is done
}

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

// Closes the pickers the links open and tells the result in an alert.
class PickerResults : public QVSingleSelectControllerDelegate, public QVDateControllerDelegate {
  public:
    void willDismissQVSingleSelectController(QVSingleSelectController& picker) override {
        close(picker, {});
    }
    void qvSingleSelectControllerDidSelectItemAtIndex(QVSingleSelectController& picker,
                                                      int index) override {
        const auto& list = picker.list();
        std::string item = index >= 0 && index < int(list.size()) ? list[std::size_t(index)] : "";
        close(picker, [item] { tell("Selected", item); });
    }
    void willDismissDateController(QVDateController& picker) override { close(picker, {}); }
    void dateControllerDidSelectDate(QVDateController& picker, base::Time date) override {
        std::string seconds = std::to_string(std::int64_t(date.seconds()));
        close(picker, [seconds] { tell("Picked", seconds); });
    }
    // The popover the next picker shows in, until it closes.
    void setPopover(std::shared_ptr<ui::PopoverController> popover) {
        popover_ = std::move(popover);
    }

  private:
    void close(ui::ViewController& picker, std::function<void()> then) {
        if (auto popover = std::exchange(popover_, nullptr)) {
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

    std::shared_ptr<ui::PopoverController> popover_;
};

std::shared_ptr<PickerResults> pickerResults() {
    static base::SharedSlot<PickerResults> slot;
    return slot.get();
}

template <class Picker>
std::shared_ptr<Picker> makeSelect(const std::map<std::string, std::string>& params) {
    auto select = std::make_shared<Picker>();
    select->setList(base::text::split(field(params, "items"), ","));
    select->setSelectedIndex(int(base::text::leadingInteger(field(params, "index")).value_or(0)));
    select->setDelegate(pickerResults());
    return select;
}

template <class Picker>
std::shared_ptr<Picker> makeDate(const std::map<std::string, std::string>& params) {
    auto date = std::make_shared<Picker>();
    if (auto start = base::text::leadingInteger(field(params, "start")))
        date->setStartDate(base::Time::fromSeconds(double(*start)));
    if (field(params, "mode") == "time") date->setTimeMode();
    date->setDelegate(pickerResults());
    return date;
}

// A tablet's date screen in a popover of its own size, over the middle of the screen.
void presentInPopover(const std::shared_ptr<ui::ViewController>& top,
                      const std::shared_ptr<QVDateController>& date) {
    auto stack = std::make_shared<ui::NavigationController>(date);
    auto popover = std::make_shared<ui::PopoverController>(stack);
    // The stack keeps the status bar's band above its bar wherever it shows.
    const gfx::Size size = date->preferredContentSize();
    const double bars = ui::Application::shared().statusBarHeight() + ui::NavigationBar::kHeight;
    popover->setPopoverContentSize({size.width, size.height + bars});
    popover->didDismiss = [](const std::shared_ptr<ui::PopoverController>&) {
        pickerResults()->setPopover(nullptr);
    };
    pickerResults()->setPopover(popover);
    const gfx::Rect area = top->view()->bounds();
    const double height = popover->popoverContentSize().height;
    popover->presentPopoverFromRect({area.midX(), area.midY() - height / 2, 0, 0}, top->view(),
                                    true);
}

// "select": the strings of "items" (comma-separated), "index" marked; "date": a date screen.
void presentPicker(const std::string& what, const std::map<std::string, std::string>& params) {
    auto top = topScreen();
    if (!top) {
        LOG_WARNING("qv link: no screen to show a picker over");
        return;
    }
    const bool pad = ui::Device::current().isPad();
    std::shared_ptr<QVViewController> picker;
    if (what == "select") {
        picker = pad ? std::shared_ptr<QVViewController>(
                           makeSelect<QVSingleSelectController_iPad>(params))
                     : makeSelect<QVSingleSelectController_iPhone>(params);
    } else if (pad) {
        presentInPopover(top, makeDate<QVDateController_iPad>(params));
        return;
    } else {
        picker = makeDate<QVDateController_iPhone>(params);
    }
    top->presentViewController(std::make_shared<ui::NavigationController>(picker), true);
}

// The log viewer of one context over the top screen, fed by the log; once attached it is
// brought back into sight.
void showLogViewer(const std::map<std::string, std::string>& params) {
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
    auto context = base::text::leadingInteger(field(params, "context")).value_or(0);
    auto viewer = ZTLoggerTableViewController::attachToViewController(top, int(context));
    base::log::addSink(viewer->sink());
    *attached.get() = viewer;
}

void handle(const ui::TerminalLinks::Link& link) {
    BASE_DCHECK_MAIN_THREAD();
    auto params = link.parameters();
    if (link.path == "rate") {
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
