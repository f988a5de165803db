/*
 * Shows one day of a range and lets two arrows move through it. The state is a start date, a
 * length and a day index counted from 0. getDate turns these into a date and its text, update puts
 * the text in the label, and updateLayout then places the label and sets the arrows and colours.
 * An arrow goes through step, which also tells the delegate; setSelectedDay refreshes the view
 * without telling it. Set the length before the index, because the index is checked against it.
 */
#include "app/core/OneDayCalendar.h"

#include <climits>
#include <cmath>

#include "app/core/AppSettings.h"
#include "app/core/CRPair.h"
#include "app/core/GeneralUtils.h"
#include "app/core/Localization.h"
#include "app/look/UIColorCustomColor.h"
#include "app/look/UIFontMyFont.h"
#include "platform/base/Calendar.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Log.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace {
// The calendar year ("yyyy"): "YYYY" would be the week-based year, a year off around New Year.
constexpr const char* kRussianFormat = "dd MMMM yyyy";
constexpr const char* kDefaultFormat = "MMMM dd, yyyy";

std::string layoutForDevice() {
    return ui::Device::current().isPad() ? OneDayCalendar::kPadLayout
                                         : OneDayCalendar::kPhoneLayout;
}
}  // namespace

OneDayCalendar::OneDayCalendar() : ui::ViewController(layoutForDevice()) {}

std::shared_ptr<OneDayCalendar> OneDayCalendar::create() {
    auto calendar = std::make_shared<OneDayCalendar>();
    auto view = calendar->view();
    // Checked only after the view was asked for, since that loads the layout. A failed load is
    // logged and the calendar is still returned, which is why later code tests each outlet before
    // using it.
    if (calendar->loadError()) {
        LOG_ERROR("day calendar: {}", calendar->loadError()->localizedDescription());
    }
    calendar->selectedDay_ = 0;
    view->setBackgroundColor(UIColorCustomColor::colorWith8BitRed(240, 237, 234, 1));
    calendar->styleViews();
    return calendar;
}

void OneDayCalendar::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    styleViews();
}

void OneDayCalendar::bindOutlets(ui::OutletBinder& binder) {
    binder.outlet("buttonLeft", buttonLeft_);
    binder.outlet("buttonRight", buttonRight_);
    binder.outlet("label", label_);
    binder.outlet("lbBorder", lbBorder_);
    binder.action("didButtonLeft", this, &OneDayCalendar::didButtonLeft);
    binder.action("didButtonRight", this, &OneDayCalendar::didButtonRight);
}

void OneDayCalendar::styleViews() {
    const double size = ui::Device::current().isPad() ? 22 : 19;
    if (label_) {
        // When no such font is found the label keeps the one it has.
        if (auto font = UIFontMyFont::HelveticaNeue(size)) label_->setFont(*font);
    }
    if (lbBorder_) {
        lbBorder_->setBackgroundColor(UIColorCustomColor::myGreenColor());
        lbBorder_->setText("");
    }
}

void OneDayCalendar::setDaysLong(unsigned days) {
    // At least one day is needed because setSelectedDay computes daysLong_ - 1, which would wrap
    // to a huge unsigned number for 0.
    if (days == 0) {
        LOG_WARNING("day calendar: a range of no days; showing one day");
        days = 1;
    }
    daysLong_ = days;
}

void OneDayCalendar::setSelectedDay(unsigned day) {
    // Valid days run from 0 to daysLong_ - 1: in a range of 7 days, day 7 becomes 6.
    if (day >= daysLong_) {
        LOG_WARNING("day calendar: day {} is past a range of {} days; showing the last", day,
                    daysLong_);
        day = daysLong_ - 1;
    }
    selectedDay_ = day;
    update();
}

std::shared_ptr<CRPair> OneDayCalendar::getDate() const {
    if (!startDate_) {
        LOG_WARNING("day calendar: no start date");
        return CRPair::pairWithFirst({}, {});
    }
    base::Calendar calendar;
    // The calendar takes an int; a larger unsigned value could turn negative and move the date
    // back, so it is capped.
    const int days = selectedDay_ > unsigned(INT_MAX) ? INT_MAX : int(selectedDay_);
    const base::Time date = calendar.add(*startDate_, base::CalendarUnit::Day, days);
    const auto& localeName = Localization::instance()->locale();
    const base::Locale locale = localeName ? base::Locale(*localeName) : base::Locale::current();
    // The app's language picks only the order of day and month. The month's name follows the
    // locale, so the ru_RU pattern under an English locale still shows an English name.
    const bool russian = AppSettings::currentLanguage().value_or("") == "ru_RU";
    base::DateFormatter formatter(russian ? kRussianFormat : kDefaultFormat, locale,
                                  base::TimeZone::defaultTimeZone());
    return CRPair::pairWithFirst(base::Value(date), base::Value(formatter.format(date)));
}

std::optional<base::Time> OneDayCalendar::update() {
    auto pair = getDate();
    const std::string* text = pair->second().getString();
    // Without a start date there is no text, and the label is emptied so that no earlier date
    // stays on show.
    if (label_) label_->setText(text ? *text : std::string());
    std::optional<base::Time> date = pair->first().getDate();
    // Has to follow setText, because the layout measures the label's current text.
    updateLayout(date);
    return date;
}

void OneDayCalendar::updateLayout(std::optional<base::Time> date) {
    auto root = view();
    if (label_) {
        const double tw = gfx::measure(label_->text(), label_->font()).width;
        // The 5 points of slack count for the position only; the frame takes the measured width.
        // In a view 320 wide, a text of 100.4 gives w = 105 and x = 107 (107.5 cut).
        const double w = std::trunc(tw + 5);
        double x = std::trunc((root->frame().width() - w) / 2);
        // A text wider than the view starts at the left edge instead of outside it.
        if (x < 0) x = 0;
        gfx::Rect f = label_->frame();
        label_->setFrame({x, f.y(), tw, f.height()});
    }
    if (buttonLeft_) buttonLeft_->setEnabled(selectedDay_ != 0);
    // With 7 days the forward arrow works on days 0 to 5 and is off on day 6; with one day both
    // arrows are off.
    if (buttonRight_) buttonRight_->setEnabled(selectedDay_ + 1 < daysLong_);
    styleViews();
    if (label_) {
        const bool today = date && NSDateAdditions::isToday(*date);
        label_->setTextColor(today ? UIColorCustomColor::colorWithHex(kTodayColorHex)
                                   : UIColorCustomColor::textLikeBlackColor());
    }
}

void OneDayCalendar::didButtonLeft() {
    step(-1);
}

void OneDayCalendar::didButtonRight() {
    step(+1);
}

void OneDayCalendar::step(int direction) {
    // The ends are tested here too, since the public button methods can be called whatever state
    // the arrows are in. It also keeps the unsigned index from going below 0.
    if (direction < 0 && selectedDay_ == 0) return;
    if (direction > 0 && selectedDay_ + 1 >= daysLong_) return;
    // The delegate may drop the last outside reference to this calendar; this one keeps it alive
    // until the method returns. It requires the object to be owned by a shared_ptr, as create
    // makes it.
    auto keep = shared_from_this();
    selectedDay_ = direction < 0 ? selectedDay_ - 1 : selectedDay_ + 1;
    auto date = update();
    // Without a start date the index has moved and the arrows are updated, but there is no date to
    // report.
    if (!date) return;
    if (auto d = delegate()) d->oneDayCalendar(*this, *date);
}
