/*
 * Drives a one-day date picker through its view and checks the text, arrows, colours and delegate
 * calls that follow. A calendar holds a start date, a number of days and a selected index; the
 * arrows move the index within the range, and the label and the arrows' enabled state follow it.
 * The fixture fixes the device, time zone, locale and language, because layout, font and date text
 * depend on them. Tests go through open(), which sets the range before the selection, then tap by
 * button name and compare what is shown with what the recorder received.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/core/AppSettings.h"
#include "app/core/CRPair.h"
#include "app/core/OneDayCalendar.h"
#include "app/look/UIColorCustomColor.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/base/Calendar.h"
#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/TimeZone.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"

namespace {

// Stores the selected index next to the date at the moment of the call, which shows that the
// calendar has already moved when it tells its delegate.
class DateRecorder : public OneDayCalendarDelegate {
  public:
    void oneDayCalendar(OneDayCalendar& calendar, base::Time date) override {
        dates.push_back(date);
        days.push_back(calendar.selectedDay());
    }
    std::vector<base::Time> dates;
    std::vector<unsigned> days;
};

// Start from a known device, UTC, US English dates and English texts; a test that needs something
// else sets it before calling open(). The zone and locale are overrides for the whole process, so
// TearDown clears them.
class DayCalendar : public ::testing::Test {
  protected:
    void SetUp() override {
        ui::Device::current().setPhone(568);
        base::TimeZone::setDefault(base::TimeZone::utc());
        base::Locale::setCurrent(base::Locale("en_US"));
        AppSettings::setCurrentLanguage("en_US");
    }
    void TearDown() override {
        base::TimeZone::setDefault(std::nullopt);
        base::Locale::setCurrent(std::nullopt);
    }
    // Steps keep the time of day, so the hour matters when dates are compared: a range opened at
    // the default noon reaches day(2027, 1, 3) exactly only because that is noon too.
    static base::Time day(int y, int m, int d, int hour = 12) {
        base::DateComponents c;
        c.year = y;
        c.month = m;
        c.day = d;
        c.hour = hour;
        return base::Calendar().date(c);
    }
    // A calendar over a range, showing its first day, with a driver on its view.
    void open(base::Time start, unsigned days) {
        // The range is set before the selection because setSelectedDay() limits the index to the
        // range it knows. Selecting day 0 does not reach the delegate, so the recorder is still
        // empty when a test starts tapping. The driver comes last since it needs this calendar's
        // view.
        calendar = OneDayCalendar::create();
        calendar->setStartDate(start);
        calendar->setDaysLong(days);
        calendar->setDelegate(recorder);
        calendar->setSelectedDay(0);
        driver = std::make_unique<ui::TestDriver>(calendar->view());
    }
    std::string shown() const { return calendar->label()->text(); }
    bool leftEnabled() const { return calendar->buttonLeft()->isEnabled(); }
    bool rightEnabled() const { return calendar->buttonRight()->isEnabled(); }

    std::shared_ptr<OneDayCalendar> calendar;
    std::shared_ptr<DateRecorder> recorder = std::make_shared<DateRecorder>();
    std::unique_ptr<ui::TestDriver> driver;
};

}  // namespace

TEST_F(DayCalendar, LoadsThePhoneLayoutWithItsLook) {
    open(day(2026, 3, 2), 5);
    ASSERT_FALSE(calendar->loadError());
    EXPECT_EQ(calendar->nibName(), "OneDayCalendar");
    EXPECT_EQ(calendar->view()->backgroundColor(),
              UIColorCustomColor::colorWith8BitRed(240, 237, 234, 1));
    EXPECT_EQ(calendar->label()->font().fontName(), "HelveticaNeue");
    EXPECT_EQ(calendar->label()->font().pointSize(), 19);
    EXPECT_EQ(calendar->lbBorder()->backgroundColor(), UIColorCustomColor::myGreenColor());
    EXPECT_EQ(calendar->lbBorder()->text(), "");
    EXPECT_EQ(shown(), "March 02, 2026");
    EXPECT_NE(driver->describe().find("\"March 02, 2026\""), std::string::npos)
        << driver->describe();
}

TEST_F(DayCalendar, TabletTakesItsOwnLayoutAndLargerFont) {
    // Must come before open(), which creates the calendar and so picks the layout.
    ui::Device::current().setPad();
    open(day(2026, 3, 2), 5);
    ASSERT_FALSE(calendar->loadError());
    EXPECT_EQ(calendar->nibName(), "OneDayCalendar_iPad");
    EXPECT_EQ(calendar->label()->font().pointSize(), 22);
}

// Steps through New Year by tapping the arrows: the text carries the calendar year, where the
// week-based year would be off by one on some of these days in each locale.
TEST_F(DayCalendar, YearAroundNewYearIsTheCalendarYear) {
    struct Case {
        const char* locale;
        const char* language;
        std::vector<std::string> texts;
    };
    // The days cover both ways a week-based year goes wrong. By US weeks, December 28 to 31, 2026
    // share a week with January 1 and would read 2027; by ISO weeks, as used in Germany, January 1
    // to 3, 2027 still belong to the last week of 2026.
    const std::vector<Case> cases = {
        {"en_US",
         "en_US",
         {"December 28, 2026", "December 29, 2026", "December 30, 2026", "December 31, 2026",
          "January 01, 2027", "January 02, 2027", "January 03, 2027"}},
        {"ru_RU",
         "ru_RU",
         {"28 декабря 2026", "29 декабря 2026", "30 декабря 2026", "31 декабря 2026",
          "01 января 2027", "02 января 2027", "03 января 2027"}},
        {"de_DE",
         "de_DE",
         {"Dezember 28, 2026", "Dezember 29, 2026", "Dezember 30, 2026", "Dezember 31, 2026",
          "Januar 01, 2027", "Januar 02, 2027", "Januar 03, 2027"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        base::Locale::setCurrent(base::Locale(c.locale));
        AppSettings::setCurrentLanguage(c.language);
        // A fresh recorder for each locale keeps the count below at six: seven days are shown, but
        // the first appears without a tap.
        recorder = std::make_shared<DateRecorder>();
        open(day(2026, 12, 28), 7);
        std::vector<std::string> seen = {shown()};
        for (int i = 1; i < 7; ++i) {
            ASSERT_TRUE(driver->tap("Next day"));
            seen.push_back(shown());
        }
        EXPECT_EQ(seen, c.texts);
        ASSERT_EQ(recorder->dates.size(), 6u);
        EXPECT_EQ(recorder->dates.back(), day(2027, 1, 3));
        // Index 0 is missing because only moves are reported, not the opening selection.
        EXPECT_EQ(recorder->days, (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
    }
}

TEST_F(DayCalendar, ArrowsStopAtTheEndsOfTheRange) {
    open(day(2026, 3, 2), 3);
    EXPECT_FALSE(leftEnabled());
    EXPECT_TRUE(rightEnabled());
    driver->tap("Previous day");  // disabled: swallowed
    EXPECT_EQ(calendar->selectedDay(), 0u);
    calendar->didButtonLeft();  // the action itself also refuses
    EXPECT_TRUE(recorder->dates.empty());

    ASSERT_TRUE(driver->tap("Next day"));
    EXPECT_TRUE(leftEnabled());
    ASSERT_TRUE(driver->tap("Next day"));
    // Three days from March 2 have indexes 0 to 2, so two taps reach the last one, March 4.
    EXPECT_EQ(shown(), "March 04, 2026");
    EXPECT_FALSE(rightEnabled());
    // Calling the action directly passes by the disabled button. The index stays at 2 and the
    // delegate hears nothing more, so the limit is kept in the action too.
    calendar->didButtonRight();
    EXPECT_EQ(calendar->selectedDay(), 2u);
    EXPECT_EQ(recorder->dates.size(), 2u);

    ASSERT_TRUE(driver->tap("Previous day"));
    EXPECT_EQ(shown(), "March 03, 2026");
    ASSERT_EQ(recorder->dates.size(), 3u);
    EXPECT_EQ(recorder->dates.back(), day(2026, 3, 3));
}

TEST_F(DayCalendar, RangeOfOneOrNoDaysShowsOneDay) {
    open(day(2026, 3, 2), 1);
    EXPECT_FALSE(leftEnabled());
    EXPECT_FALSE(rightEnabled());

    // The capture has to exist before the call whose message it looks for.
    basetest::LogCapture log;
    calendar->setDaysLong(0);  // would wrap the last day round to the largest number
    EXPECT_TRUE(log.contains("no days"));
    EXPECT_EQ(calendar->daysLong(), 1u);
    // Redraws the arrows for the changed range; with one day the right arrow must stay off.
    calendar->update();
    EXPECT_FALSE(rightEnabled());
    calendar->didButtonRight();
    EXPECT_EQ(calendar->selectedDay(), 0u);
    EXPECT_TRUE(recorder->dates.empty());

    // A fresh calendar starts with one day too.
    EXPECT_EQ(OneDayCalendar::create()->daysLong(), 1u);
}

TEST_F(DayCalendar, DayPastTheRangeShowsTheLastDay) {
    open(day(2026, 3, 2), 3);
    basetest::LogCapture log;
    // Index 10 in a range of 3 days is cut to the last index, 2, which is March 2 plus two days.
    // The request is logged rather than refused.
    calendar->setSelectedDay(10);
    EXPECT_TRUE(log.contains("past a range"));
    EXPECT_EQ(calendar->selectedDay(), 2u);
    EXPECT_EQ(shown(), "March 04, 2026");
    EXPECT_FALSE(rightEnabled());
}

TEST_F(DayCalendar, TodayIsGreenOtherDaysOrdinary) {
    // The manual clock stands at 2026-01-15 10:00 UTC.
    open(day(2026, 1, 15, 8), 3);
    // The range starts at 08:00 and the clock says 10:00, so "today" has to be decided by calendar
    // day and not by equal times.
    EXPECT_EQ(calendar->label()->textColor(), UIColorCustomColor::colorWithHex("#169371"));
    ASSERT_TRUE(driver->tap("Next day"));
    EXPECT_EQ(calendar->label()->textColor(), UIColorCustomColor::textLikeBlackColor());
    ASSERT_TRUE(driver->tap("Previous day"));
    EXPECT_EQ(calendar->label()->textColor(), UIColorCustomColor::colorWithHex("#169371"));
}

TEST_F(DayCalendar, StepsKeepTheTimeOfDayAcrossDaylightSaving) {
    // Set before any calendar or date is made, so that 09:30 is meant as Berlin time.
    base::TimeZone::setDefault(base::TimeZone::named("Europe/Berlin"));
    base::Calendar berlin;
    base::DateComponents c;
    c.year = 2026;
    c.month = 3;
    c.day = 28;
    c.hour = 9;
    c.minute = 30;
    open(berlin.date(c), 3);  // clocks go forward in the night to the 29th
    ASSERT_TRUE(driver->tap("Next day"));
    ASSERT_TRUE(driver->tap("Next day"));
    ASSERT_EQ(recorder->dates.size(), 2u);
    // From 09:30 on the 28th to 09:30 on the 29th is only 23 hours. Adding 24 hours for each step
    // would give 10:30 on both recorded days.
    for (auto date : recorder->dates) {
        auto parts = berlin.components(date);
        EXPECT_EQ(parts.hour, 9);
        EXPECT_EQ(parts.minute, 30);
    }
    EXPECT_EQ(shown(), "March 30, 2026");
}

TEST_F(DayCalendar, LabelIsCentredOnItsTextAndNeverLeftOfTheView) {
    open(day(2026, 3, 2), 3);
    auto label = calendar->label();
    const double tw = gfx::measure(label->text(), label->font()).width;
    // The text width plus 5 is cut to a whole number, then the rest of the 320-wide view is halved
    // and cut again. A text 130.4 wide takes 135, leaving 185, and the label starts at 92. Its own
    // width keeps the fraction.
    EXPECT_EQ(label->frame().x(), std::trunc((320 - std::trunc(tw + 5)) / 2));
    EXPECT_DOUBLE_EQ(label->frame().width(), tw);
    const double y = label->frame().y();

    // With a view 100 wide the same sum goes below zero, (100 - 135) / 2 in that example, so x is
    // held at 0. The vertical position must not move with it.
    calendar->view()->setFrame({0, 0, 100, 50});  // narrower than the text
    calendar->update();
    EXPECT_EQ(label->frame().x(), 0);
    EXPECT_EQ(label->frame().y(), y);
}

TEST_F(DayCalendar, WithoutAStartDateShowsNothing) {
    // open() is not used because it would set a start date. getDate() still returns a pair, with a
    // null first date, and update() reports false and leaves the label empty.
    calendar = OneDayCalendar::create();
    calendar->setDaysLong(2);
    auto pair = calendar->getDate();
    EXPECT_TRUE(pair->first().isNull());
    EXPECT_FALSE(calendar->update());
    EXPECT_EQ(calendar->label()->text(), "");
}
