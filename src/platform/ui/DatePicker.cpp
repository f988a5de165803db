#include "platform/ui/DatePicker.h"

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/PropertyValues.h"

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

void DatePicker::describeState(std::vector<std::string>& parts) const {
    base::DateFormatter f("yyyy-MM-dd HH:mm");
    parts.push_back("date=" + f.format(date_));
}

PropertyResult DatePicker::setProperty(std::string_view key, const base::Value& value) {
    if (key == "datePickerMode") {
        auto s = props::string(value);
        if (!s) return PropertyResult::BadValue;
        if (*s == "time")
            setDatePickerMode(Mode::Time);
        else if (*s == "date")
            setDatePickerMode(Mode::Date);
        else if (*s == "dateAndTime")
            setDatePickerMode(Mode::DateAndTime);
        else if (*s == "countDownTimer")
            setDatePickerMode(Mode::CountDownTimer);
        else
            return PropertyResult::BadValue;
        return PropertyResult::Ok;
    }
    if (key == "minuteInterval") {
        auto n = props::number(value);
        if (!n) return PropertyResult::BadValue;
        setMinuteInterval(int(*n));
        return PropertyResult::Ok;
    }
    return Control::setProperty(key, value);
}

}  // namespace ui
