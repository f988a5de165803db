#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Subscription.h"
#include "platform/ui/TextView.h"
#include "qv/QVViewController.h"

// The form in which a user who gave one to three stars says what to improve. Put it as the root
// of a navigation controller and present that; it closes itself and hands the text back once:
// none after Cancel, the text stored so far after OK. Main thread.
class QVRateFeedbackController : public QVViewController {
  public:
    using Completion = std::function<void(std::optional<std::string> text)>;

    static std::shared_ptr<QVRateFeedbackController> create();
    QVRateFeedbackController();
    std::string className() const override { return "QVRateFeedbackController"; }

    void setCompletion(Completion completion) { completion_ = std::move(completion); }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const std::string& text() const { return text_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The stored text in black, or the grey placeholder while nothing is stored or edited.
    void updateText();
    void leftNavigationButtonTapped() override;
    void rightNavigationButtonTapped() override;

  private:
    class Delegate;
    void addObservers();
    void removeObservers();
    void keyboardWillShow(const base::Value& userInfo);
    void keyboardWillHide(const base::Value& userInfo);
    void textViewDidBeginEditing();
    void textViewDidEndEditing();
    void endEditing();
    void finish(std::optional<std::string> text);

    Completion completion_;
    std::shared_ptr<ui::TextView> textView_;
    std::shared_ptr<Delegate> delegate_;
    std::string text_;
    bool editing_ = false;
    base::Subscription keyboardShow_;
    base::Subscription keyboardHide_;
};
