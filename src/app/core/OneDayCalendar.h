#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Time.h"
#include "platform/ui/ViewController.h"

class CRPair;
class OneDayCalendar;
namespace ui {
class Button;
class Label;
}  // namespace ui

// Told of every step the user takes through the days.
class OneDayCalendarDelegate {
  public:
    virtual ~OneDayCalendarDelegate() = default;
    virtual void oneDayCalendar(OneDayCalendar& calendar, base::Time selectedDate) = 0;
};

// One day of a range shown as a localized date between a back and a forward arrow. Today's date
// is green. Set startDate, daysLong and the delegate, then setSelectedDay (or update) to show
// the first day; the setters alone do not refresh the view.
class OneDayCalendar : public ui::ViewController {
  public:
    static constexpr const char* kPhoneLayout = "OneDayCalendar";
    static constexpr const char* kPadLayout = "OneDayCalendar_iPad";
    static constexpr const char* kTodayColorHex = "#169371";

    // Loads the device's layout and sets the colours and fonts.
    static std::shared_ptr<OneDayCalendar> create();
    OneDayCalendar();
    std::string className() const override { return "OneDayCalendar"; }

    const std::shared_ptr<ui::Button>& buttonLeft() const { return buttonLeft_; }
    void setButtonLeft(std::shared_ptr<ui::Button> b) { buttonLeft_ = std::move(b); }
    const std::shared_ptr<ui::Button>& buttonRight() const { return buttonRight_; }
    void setButtonRight(std::shared_ptr<ui::Button> b) { buttonRight_ = std::move(b); }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    void setLabel(std::shared_ptr<ui::Label> l) { label_ = std::move(l); }
    const std::shared_ptr<ui::Label>& lbBorder() const { return lbBorder_; }
    void setLbBorder(std::shared_ptr<ui::Label> l) { lbBorder_ = std::move(l); }

    const std::optional<base::Time>& startDate() const { return startDate_; }
    void setStartDate(std::optional<base::Time> date) { startDate_ = date; }
    unsigned daysLong() const { return daysLong_; }
    // A range has at least one day: 0 is logged and taken as 1.
    void setDaysLong(unsigned days);
    unsigned selectedDay() const { return selectedDay_; }
    // Stores the day (past the range: logged, the last day) and shows it.
    void setSelectedDay(unsigned day);
    std::shared_ptr<OneDayCalendarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<OneDayCalendarDelegate>& d) { delegate_ = d; }

    // The selected day's date and its text ("MMMM dd, yyyy"; "dd MMMM yyyy" for ru_RU) in the
    // user's locale. Without a start date both are none.
    std::shared_ptr<CRPair> getDate() const;
    // Shows the selected day; returns its date.
    std::optional<base::Time> update();
    // Centres the label on its text, sets the arrows' enabled states and the text colour.
    void updateLayout(std::optional<base::Time> date);

    // One day back / forward; the delegate hears the new date. Nothing at the range's ends.
    void didButtonLeft();
    void didButtonRight();

    void viewDidLoad() override;
    void bindOutlets(ui::OutletBinder& binder) override;

  private:
    void styleViews();
    void step(int direction);

    std::shared_ptr<ui::Button> buttonLeft_;
    std::shared_ptr<ui::Button> buttonRight_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::Label> lbBorder_;
    std::optional<base::Time> startDate_;
    unsigned daysLong_ = 1;
    unsigned selectedDay_ = 0;
    std::weak_ptr<OneDayCalendarDelegate> delegate_;
};
