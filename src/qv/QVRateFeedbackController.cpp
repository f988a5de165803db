/*
 * Runs a one-field text form with Cancel and OK buttons and passes the outcome to a completion.
 * The text view shows either the user's text or a placeholder, so the real text is kept apart in
 * `text_` and copied from the view when editing ends. `Delegate` brings the editing calls here,
 * `updateText` decides what is shown, and the keyboard observers, active between appearing and
 * disappearing, resize the text view. Both buttons end editing first and go through `finish`.
 */
#include "qv/QVRateFeedbackController.h"

#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ThreadCheck.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kRateTable = "Localizable_QVRate";

std::string feedbackText(const char* key) {
    return base::Bundle::main()->localizedStringForKey(key, "", kRateTable);
}

}  // namespace

// Hands the text view's editing calls to the form while the form lives.
class QVRateFeedbackController::Delegate : public ui::TextViewDelegate {
  public:
    explicit Delegate(std::weak_ptr<ui::ViewController> form) : form_(std::move(form)) {}
    void textViewDidBeginEditing(ui::TextView&) override {
        if (auto form = lock()) form->textViewDidBeginEditing();
    }
    void textViewDidEndEditing(ui::TextView&) override {
        if (auto form = lock()) form->textViewDidEndEditing();
    }

  private:
    // The downcast holds because the only `Delegate` is made in `viewDidLoad` with the form's own
    // weak pointer. Holding the form weakly also avoids a cycle, as the form owns the delegate
    // through `delegate_`.
    std::shared_ptr<QVRateFeedbackController> lock() const {
        return std::static_pointer_cast<QVRateFeedbackController>(form_.lock());
    }
    std::weak_ptr<ui::ViewController> form_;
};

std::shared_ptr<QVRateFeedbackController> QVRateFeedbackController::create() {
    return std::make_shared<QVRateFeedbackController>();
}

QVRateFeedbackController::QVRateFeedbackController() {
    setTitle(feedbackText("_loc:Feedback"));
}

void QVRateFeedbackController::viewDidLoad() {
    QVViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->navigationBar()->setTranslucent(false);
    // Each bar button has to be added before its style is set, since the style is applied to the
    // item found in the navigation item.
    addLeftStandardNavigationButtonWithText(feedbackText("_loc:Cancel"));
    navigationItem()->leftBarButtonItem()->setStyle(ui::BarButtonItem::Style::Plain);
    addRightStandardNavigationButtonWithText(feedbackText("_loc:OK"));
    navigationItem()->rightBarButtonItem()->setStyle(ui::BarButtonItem::Style::Plain);
    contentView()->setBackgroundColor(gfx::Color(0.9451, 0.9451, 0.9451, 1));
    textView_ = std::make_shared<ui::TextView>(contentView()->bounds());
    textView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                   ui::Autoresizing::FlexibleHeight);
    textView_->setOutletName("feedbackTextView");
    delegate_ = std::make_shared<Delegate>(weak_from_this());
    textView_->setDelegate(delegate_);
    textView_->setFont(gfx::Font::named("HelveticaNeue", 17).value_or(gfx::Font::systemFont(17)));
    contentView()->addSubview(textView_);
}

void QVRateFeedbackController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    addObservers();
    updateText();
}

void QVRateFeedbackController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    removeObservers();
}

void QVRateFeedbackController::addObservers() {
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShow_ = center.addObserver(
        ui::Keyboard::kWillShowNotification,
        base::bindWeak(this, [](QVRateFeedbackController& me, const base::Notification& n) {
            me.keyboardWillShow(n.userInfo);
        }));
    keyboardHide_ = center.addObserver(
        ui::Keyboard::kWillHideNotification,
        base::bindWeak(this, [](QVRateFeedbackController& me, const base::Notification& n) {
            me.keyboardWillHide(n.userInfo);
        }));
}

void QVRateFeedbackController::removeObservers() {
    keyboardShow_.reset();
    keyboardHide_.reset();
}

void QVRateFeedbackController::updateText() {
    // The view does not exist before `viewDidLoad`; `viewWillAppear` calls this again once it
    // does.
    if (!textView_) return;
    // An empty text that is being edited takes this branch too, which wipes the placeholder so the
    // user types into an empty field.
    if (!text_.empty() || editing_) {
        textView_->setText(text_);
        textView_->setTextColor(gfx::Color::black());
    } else {
        textView_->setText(feedbackText("_loc:How can we improve?"));
        textView_->setTextColor(gfx::Color(0.6, 0.6, 0.6, 1));
    }
}

void QVRateFeedbackController::textViewDidBeginEditing() {
    // The flag has to change before `updateText`, which would otherwise show the placeholder again
    // for an empty text.
    editing_ = true;
    updateText();
}

void QVRateFeedbackController::textViewDidEndEditing() {
    editing_ = false;
    // Read before `updateText`, which may write the placeholder into the view; in the other order
    // the placeholder could be stored as the user's answer.
    text_ = textView_->text();
    updateText();
}

void QVRateFeedbackController::keyboardWillShow(const base::Value& userInfo) {
    gfx::Rect keyboard =
        ui::Keyboard::rectFromUserInfo(userInfo[ui::Keyboard::kFrameBeginUserInfoKey]);
    // Only the height is used below, but it has to be in this view's coordinates; a null source
    // view stands for the window's.
    keyboard = view()->convertRectFromView(keyboard, nullptr);
    double duration = userInfo[ui::Keyboard::kAnimationDurationUserInfoKey].doubleValue(
        ui::Keyboard::kAnimationDuration);
    gfx::Rect content = contentView()->bounds();
    ui::View::animate(duration, [this, content, keyboard] {
        // The text view keeps its top and gives up the keyboard's height: content 504 high and a
        // keyboard of 216 leave 288. The size is taken from `contentView`, not from the text view,
        // so repeated notifications do not shrink it further.
        textView_->setFrame({0, 0, content.width(), content.height() - keyboard.height()});
    });
}

void QVRateFeedbackController::keyboardWillHide(const base::Value& userInfo) {
    double duration = userInfo[ui::Keyboard::kAnimationDurationUserInfoKey].doubleValue(
        ui::Keyboard::kAnimationDuration);
    gfx::Rect content = contentView()->bounds();
    ui::View::animate(duration, [this, content] { textView_->setFrame(content); });
}

void QVRateFeedbackController::endEditing() {
    if (textView_ && textView_->isFirstResponder()) (void)textView_->resignFirstResponder();
}

void QVRateFeedbackController::leftNavigationButtonTapped() {
    BASE_DCHECK_MAIN_THREAD();
    endEditing();
    dismissViewControllerAnimated(true);
    finish(std::nullopt);
}

void QVRateFeedbackController::rightNavigationButtonTapped() {
    BASE_DCHECK_MAIN_THREAD();
    // `text_` is only refreshed when editing ends, so a field still in use has to give up focus
    // before the text is handed over.
    endEditing();
    // The dismissal lets go of the form; the completion keeps it until the text is handed over.
    auto self = std::static_pointer_cast<QVRateFeedbackController>(shared_from_this());
    // `text_` is read when the completion runs, not at the tap. An empty form yields an empty
    // string, which the receiver can tell from the `nullopt` of Cancel.
    dismissViewControllerAnimated(true, [self] { self->finish(self->text_); });
}

void QVRateFeedbackController::finish(std::optional<std::string> text) {
    // Once only, whichever button closed the form.
    Completion completion = std::move(completion_);
    // A moved-from `std::function` has no guaranteed state, so it is cleared explicitly. This
    // happens before the call, so a callback that leads back here finds nothing to run.
    completion_ = nullptr;
    if (completion) completion(std::move(text));
}
