#pragma once

#include <memory>
#include <string>

#include "platform/base/Time.h"
#include "social/frame/QVSViewController.h"

namespace ui {
class DatePicker;
}
class QVSDatePickerViewController;

// Told what the date picker screen's buttons did. Each has an empty default: a delegate that
// does not care about one leaves it out.
class QVSDatePickerViewControllerDelegate {
  public:
    virtual ~QVSDatePickerViewControllerDelegate() = default;
    virtual void datePickerViewController(const std::shared_ptr<QVSDatePickerViewController>&,
                                          base::Time /*didSelectDate*/) {}
    virtual void willDismissDatePickerViewController(
        const std::shared_ptr<QVSDatePickerViewController>&) {}
};

// A date picker in UTC with Cancel and Done. The screen never dismisses itself: the delegate
// does. Mode, range and first date are the creating screen's to set.
class QVSDatePickerViewController : public QVSViewController {
  public:
    static constexpr const char* kCancelTitleKey = "_loc:ButtonCancel";
    static constexpr const char* kDoneTitleKey = "_loc:ButtonDone";

    QVSDatePickerViewController();
    std::string className() const override { return "QVSDatePickerViewController"; }

    const std::shared_ptr<ui::DatePicker>& picker() const { return picker_; }
    void setPicker(std::shared_ptr<ui::DatePicker> picker) { picker_ = std::move(picker); }
    std::shared_ptr<QVSDatePickerViewControllerDelegate> delegate() const {
        return delegate_.lock();
    }
    void setDelegate(std::weak_ptr<QVSDatePickerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    void viewDidLoad() override;
    // Cancel: the delegate hears the screen will be dismissed.
    void leftBarButtonTouched(const std::shared_ptr<ui::Control>& sender) override;
    // Done: the delegate gets the picker's date.
    void rightBarButtonTouched(const std::shared_ptr<ui::Control>& sender) override;

  private:
    std::shared_ptr<ui::DatePicker> picker_;
    std::weak_ptr<QVSDatePickerViewControllerDelegate> delegate_;
};
