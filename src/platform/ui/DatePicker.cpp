/*
 * Keeps one date inside optional bounds and shows it as wheels of text rows centred on that date.
 * The mode chooses the wheels, rowText() words a row by stepping away from the date, and
 * shownWheels() fits the columns to the width; drawing and the state description build on these.
 * The setters store the date silently, while pick() and pickDay() send ValueChanged when the date
 * moves. Both ways go through clamp(), and calendar work uses the picker's zone or, without one,
 * the process default.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>

#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/PropertyTable.h"

namespace ui {

DatePicker::DatePicker()
    : Control(gfx::Rect{0, 0, 320, 216}), date_(base::Clock::current()->now()) {}

// The maximum is applied last, so it wins if the two bounds cross. A missing bound leaves that
// side open.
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
    // A new bound can leave the current date outside, so it is pulled in at once, without an
    // event.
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
    // Compared after clamping: picking past the maximum while already at it changes nothing and
    // sends nothing.
    if (date_.seconds() != before.seconds())
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::pickDay(int year, int month, int day) {
    base::Calendar calendar(base::Locale::current(),
                            zone_.value_or(base::TimeZone::defaultTimeZone()));
    // Starting from the current date's components carries its time of day over; year, month and
    // day are replaced before pick() clamps the result.
    base::DateComponents shown = calendar.components(date_);
    shown.year = year;
    shown.month = month;
    shown.day = day;
    pick(calendar.date(shown));
}

std::vector<DatePicker::Wheel> DatePicker::wheels() const {
    using U = base::CalendarUnit;
    switch (mode_) {
        case Mode::Date:
            // A month alone on its wheel takes its standalone name ("май", not "мая").
            return {{U::Month, "LLLL"}, {U::Day, "d"}, {U::Year, "yyyy"}};
        case Mode::DateAndTime:
            return {{U::Day, "EEE d MMM"}, {U::Hour, "HH"}, {U::Minute, "mm"}};
        case Mode::Time:
        case Mode::CountDownTimer:
            return {{U::Hour, "HH"}, {U::Minute, "mm"}};
    }
    return {};
}

std::string DatePicker::rowText(const Wheel& wheel, int offset) const {
    const auto zone = zone_.value_or(base::TimeZone::defaultTimeZone());
    base::Calendar calendar(base::Locale::current(), zone);
    const int step = wheel.unit == base::CalendarUnit::Minute ? minuteInterval_ : 1;
    // Rows step from the chosen date and are not clamped. With an interval of 15 and a time of
    // 10:00, the minute rows for offsets -2 to 2 read 30, 45, 00, 15, 30.
    base::Time t = calendar.add(date_, wheel.unit, offset * step);
    return base::DateFormatter(wheel.pattern, base::Locale::current(), zone).format(t);
}

namespace {

constexpr double kRowHeight = 32;
constexpr double kWheelPadding = 8;  // on each side of a wheel's longest row
constexpr int kRowsEachSide = 2;

}  // namespace

std::vector<DatePicker::ShownWheel> DatePicker::shownWheels() const {
    const gfx::Rect b = bounds();
    const auto columns = wheels();
    const gfx::Font font = gfx::Font::systemFont(21);
    std::vector<double> needs;
    double total = 0;
    for (const auto& wheel : columns) {
        double widest = 0;
        for (int d = -kRowsEachSide; d <= kRowsEachSide; ++d)
            widest = std::max(widest, gfx::measure(rowText(wheel, d), font).width);
        needs.push_back(widest + 2 * kWheelPadding);
        total += needs.back();
    }
    // Needs of 110, 60 and 60 in a width of 320 leave 90 over, so each column gains 30. Needs
    // totalling 400 scale by 0.8, and the 21 point font goes to about 16.5; the extra factor of
    // 0.98 leaves the text a little slack in its narrowed column.
    const double scale = total > b.width() && total > 0 ? b.width() / total : 1;
    const gfx::Font shown = scale < 1 ? font.withSize(font.pointSize() * scale * 0.98) : font;
    const double extra = scale < 1 ? 0 : (b.width() - total) / double(columns.size());
    std::vector<ShownWheel> out;
    double x = b.x();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const double w = scale < 1 ? needs[c] * scale : needs[c] + extra;
        out.push_back(
            {{x, b.midY() - kRowHeight / 2, w, kRowHeight}, shown, rowText(columns[c], 0)});
        x += w;
    }
    return out;
}

// Wheels as a person sees them: the chosen row between two lines, two rows either side in grey.
void DatePicker::drawContent(gfx::Context& ctx) const {
    const gfx::Rect b = bounds();
    // Both lists follow the order of wheels(), so one index serves a wheel and its frame.
    const auto columns = wheels();
    const auto shown = shownWheels();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (int d = -kRowsEachSide; d <= kRowsEachSide; ++d) {
            const gfx::Rect r = shown[c].frame.offsetBy(0, d * kRowHeight);
            ctx.drawText(rowText(columns[c], d), r, shown[c].font,
                         d == 0 ? gfx::Color::black() : gfx::Color::gray(),
                         gfx::TextAlignment::Center, gfx::LineBreakMode::TruncateTail, 1);
        }
    }
    ctx.setFillColor(gfx::Color::whiteLevel(0.8));
    ctx.fillRect({b.x(), b.midY() - kRowHeight / 2, b.width(), 0.5});
    ctx.fillRect({b.x(), b.midY() + kRowHeight / 2, b.width(), 0.5});
}

void DatePicker::describeState(std::vector<std::string>& parts) const {
    base::DateFormatter f("yyyy-MM-dd HH:mm", base::Locale::current(),
                          zone_.value_or(base::TimeZone::defaultTimeZone()));
    parts.push_back("date=" + f.format(date_));
    std::string shown;
    for (const auto& wheel : wheels()) shown += (shown.empty() ? "" : " ") + rowText(wheel, 0);
    parts.push_back("shows=" + quoteForDescription(shown));
}

const PropertyTable& DatePicker::propertyTable() {
    // Built once, on first use, on top of Control's properties. Values go through the setters, so
    // a minute interval of 0 becomes 1.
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
