#include "platform/ui/DatePicker.h"

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

DatePicker::DatePicker()
    : Control(gfx::Rect{0, 0, 320, 216}), date_(base::Clock::current()->now()) {}

base::Time DatePicker::clamp(base::Time t) const {
    if (min_ && t.seconds() < min_->seconds()) t = *min_;
    if (max_ && t.seconds() > max_->seconds()) t = *max_;
    return t;
}

void DatePicker::setDate(base::Time t, bool) {
    date_ = clamp(t);
}

void DatePicker::setMinimumDate(std::optional<base::Time> t) {
    min_ = t;
    date_ = clamp(date_);
}

void DatePicker::setMaximumDate(std::optional<base::Time> t) {
    max_ = t;
    date_ = clamp(date_);
}

void DatePicker::pick(base::Time t) {
    if (!isEnabled()) return;
    base::Time before = date_;
    date_ = clamp(t);
    if (date_.seconds() != before.seconds())
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::pickDay(int year, int month, int day) {
    base::Calendar calendar(base::Locale::current(),
                            zone_.value_or(base::TimeZone::defaultTimeZone()));
    base::DateComponents shown = calendar.components(date_);
    shown.year = year;
    shown.month = month;
    shown.day = day;
    pick(calendar.date(shown));
}

void DatePicker::describeState(std::vector<std::string>& parts) const {
    base::DateFormatter f("yyyy-MM-dd HH:mm", base::Locale::current(),
                          zone_.value_or(base::TimeZone::defaultTimeZone()));
    parts.push_back("date=" + f.format(date_));
}

const PropertyTable& DatePicker::propertyTable() {
    static const PropertyTable table =
        PropertyTableBuilder<DatePicker>(Control::propertyTable())
            .enumeration<Mode>("datePickerMode",
                               {{"time", Mode::Time},
                                {"date", Mode::Date},
                                {"dateAndTime", Mode::DateAndTime},
                                {"countDownTimer", Mode::CountDownTimer}},
                               &DatePicker::setDatePickerMode)
            .integer("minuteInterval", &DatePicker::setMinuteInterval)
            .build();
    return table;
}

}  // namespace ui
