#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Calendar.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Control.h"

namespace ui {

// Picks a date (and time) between optional bounds; a person's change sends ValueChanged.
class DatePicker : public Control {
  public:
    enum class Mode { Time, Date, DateAndTime, CountDownTimer };

    DatePicker();
    std::string className() const override { return "DatePicker"; }

    base::Time date() const { return date_; }
    void setDate(base::Time t, bool animated = false);
    std::optional<base::Time> minimumDate() const { return min_; }
    void setMinimumDate(std::optional<base::Time> t);
    std::optional<base::Time> maximumDate() const { return max_; }
    void setMaximumDate(std::optional<base::Time> t);
    Mode datePickerMode() const { return mode_; }
    void setDatePickerMode(Mode m) { mode_ = m; }
    int minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(int m) { minuteInterval_ = m > 0 ? m : 1; }

    // The zone the wheels show; none: the process default.
    std::optional<base::TimeZone> timeZone() const { return zone_; }
    void setTimeZone(std::optional<base::TimeZone> zone) { zone_ = std::move(zone); }

    // A person turning the wheels to a date (kept within the bounds).
    void pick(base::Time t);
    // A person turning the day wheels to a calendar day as the picker's zone shows it; the time
    // of day stays as the wheels showed it.
    void pickDay(int year, int month, int day);

    // A wheel as drawn: its column in the bounds, the font of its rows and its chosen row.
    struct ShownWheel {
        gfx::Rect frame;
        gfx::Font font;
        std::string chosen;
    };
    // Each column as wide as its longest row needs, the room left shared out; the rows shrink
    // together where the wheels need more than the width.
    std::vector<ShownWheel> shownWheels() const;

    void drawContent(gfx::Context& ctx) const override;
    void describeState(std::vector<std::string>& parts) const override;
    static const PropertyTable& propertyTable();
    const PropertyTable& properties() const override { return propertyTable(); }

  private:
    struct Wheel {
        base::CalendarUnit unit;
        const char* pattern;
    };
    std::vector<Wheel> wheels() const;
    // The wheel's row `offset` rows from the chosen one, as it reads.
    std::string rowText(const Wheel& wheel, int offset) const;
    base::Time clamp(base::Time t) const;
    base::Time date_;
    std::optional<base::Time> min_, max_;
    Mode mode_ = Mode::DateAndTime;
    int minuteInterval_ = 1;
    std::optional<base::TimeZone> zone_;
};

}  // namespace ui
