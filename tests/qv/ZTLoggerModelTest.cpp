/*
 * Checks the logger viewer's model without any view: how a record becomes a line of text, and how
 * the data source orders, caps and clears its messages. New messages go to the front, so row 0 is
 * the newest and the oldest drops off the back.
 */
#include <gtest/gtest.h>

#include "platform/base/Calendar.h"
#include "qv/QvTestSupport.h"
#include "qv/ZTLogRecordFormatter.h"
#include "qv/ZTLoggerDataSource.h"

namespace {

TEST(ZTLoggerModelTest, LineTextIsTwelveHourTimeTwoSpacesAndText) {
    qvtest::useTestEnvironment();
    base::DateComponents c = base::Calendar().components(qvtest::now());
    // Only the time of day is replaced; the date stays the clock's. Hour 14 must come out as 02.
    c.hour = 14, c.minute = 5, c.second = 9;
    auto record = ZTLogMessage::messageWithDate(base::Calendar().date(c), "ready");
    EXPECT_EQ(ZTLogRecordFormatter::stringFromLogRecord(record), "02:05:09  ready");
}

TEST(ZTLoggerModelTest, NewestFirstAndCapped) {
    ZTLoggerDataSource source;
    for (const char* text : {"A", "B", "C"})
        EXPECT_FALSE(source.addEvent(ZTLogMessage::messageWithDate(base::Time(), text)));
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < source.numberOfRows(); ++i)
        shown.push_back(source.messageForIndexPath(ui::IndexPath::forRow(int(i), 0))->content);
    EXPECT_EQ(shown, (std::vector<std::string>{"C", "B", "A"}));
    // Rows outside the list, here 3 of three and -1, give null.
    EXPECT_FALSE(source.messageForIndexPath(ui::IndexPath::forRow(3, 0)));
    EXPECT_FALSE(source.messageForIndexPath(ui::IndexPath::forRow(-1, 0)));

    // Starts at 3 because A, B and C are already in, so the list ends exactly full. Until then
    // addEvent answers false; true means that the oldest was dropped.
    for (std::size_t i = 3; i < ZTLoggerDataSource::kMaxMessages; ++i)
        EXPECT_FALSE(source.addEvent(ZTLogMessage::messageWithDate(base::Time(), "x")));
    EXPECT_TRUE(
        source.addEvent(ZTLogMessage::messageWithDate(base::Time(), "newest")));  // "A" makes room
    EXPECT_EQ(source.numberOfRows(), ZTLoggerDataSource::kMaxMessages);
    EXPECT_EQ(source.messages().front().content, "newest");
    EXPECT_EQ(source.messages().back().content, "B");

    source.clearEvents();
    EXPECT_EQ(source.numberOfRows(), 0u);
    source.addEvent(ZTLogMessage::messageWithDate(base::Time(), "again"));
    EXPECT_EQ(source.messageForIndexPath(ui::IndexPath::forRow(0, 0))->content, "again");
}

}  // namespace
