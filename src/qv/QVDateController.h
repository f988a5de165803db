/*
 * Declares a screen on which the user picks a date, with the outcome going to a delegate. The
 * shared base class does the work and keeps the start date and the time mode as protected calls;
 * the iPad and iPhone classes republish them as public setters, so callers work with one of those
 * two. The iPhone class also has its own background, load step and rotation rule.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/base/Time.h"
#include "qv/QVViewController.h"

namespace ui {
class DatePicker;
}
class QVDateController;

// Hears the date screen's buttons; it closes the screen itself.
class QVDateControllerDelegate {
  public:
    virtual ~QVDateControllerDelegate() = default;
    // Both calls have empty bodies, so a delegate overrides just those it needs.
    virtual void willDismissDateController(QVDateController&) {}
    virtual void dateControllerDidSelectDate(QVDateController&, base::Time) {}
};

// A date picker (320 × 216) with "Done" (reports the picked date) and "Cancel".
class QVDateController : public QVViewController {
  public:
    QVDateController();
    std::string className() const override { return "QVDateController"; }

    const std::shared_ptr<ui::DatePicker>& picker() const { return picker_; }
    // Null when no delegate was set or when it has gone, so test the result before using it.
    std::shared_ptr<QVDateControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVDateControllerDelegate>& d) { delegate_ = d; }

    void loadView() override;
    void leftNavigationButtonTapped() override;
    void rightNavigationButtonTapped() override;

  protected:
    void showStartDate(base::Time date);
    void useTimeMode();

  private:
    std::shared_ptr<ui::DatePicker> picker_;
    // Weak, so the screen does not keep its delegate alive; the delegate needs an owner elsewhere.
    std::weak_ptr<QVDateControllerDelegate> delegate_;
};

class QVDateController_iPad : public QVDateController {
  public:
    std::string className() const override { return "QVDateController_iPad"; }
    void setStartDate(base::Time date) { showStartDate(date); }
    void setTimeMode() { useTimeMode(); }
};

// Portrait only, on the library's common background.
class QVDateController_iPhone : public QVDateController {
  public:
    std::string className() const override { return "QVDateController_iPhone"; }
    std::string portraitBackgroundImageName() const override {
        return "iphone_images/CommonBackground.png";
    }
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(unsigned orientation) const override;
    void setStartDate(base::Time date) { showStartDate(date); }
    void setTimeMode() { useTimeMode(); }
};
