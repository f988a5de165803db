/*
 * Uses the recording analytics library as an application would and then reads back what it kept.
 * Fields are set on a tracker, and each hit joins the fields given to send with those the tracker
 * holds at that moment, so later changes do not reach hits already sent. Trackers also have to
 * withstand the end of their library, and the shared library its replacement.
 */
#include "platform/svc/RecordingGoogleAnalytics.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingGoogleAnalyticsTest, HitsCarryTheTrackerFieldsOfTheirMoment) {
    auto library = std::make_shared<svc::RecordingGoogleAnalytics>();
    EXPECT_FALSE(library->defaultTracker());
    auto first = library->trackerWithTrackingId("UA-1-1");
    library->trackerWithTrackingId("UA-2-2");
    EXPECT_EQ(library->defaultTracker(), first);  // the first tracker stays the default

    first->set("&cd", "Home");
    first->set("&cd1", "7");
    first->send(svc::GoogleAnalytics::createScreenView());
    // An empty value removes the field: the second hit has no "&cd" but still carries "&cd1".
    first->set("&cd", std::nullopt);
    first->send(svc::GoogleAnalytics::createEvent("c", "a", "l", 0));

    auto hits = library->hits();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(base::Value(hits[0]),
              base::Value::dictionary(
                  {{"&t", "screenview"}, {"&cd", "Home"}, {"&cd1", "7"}, {"&tid", "UA-1-1"}}));
    EXPECT_EQ(base::Value(hits[1]), base::Value::dictionary({{"&t", "event"},
                                                             {"&ec", "c"},
                                                             {"&ea", "a"},
                                                             {"&el", "l"},
                                                             {"&ev", 0},
                                                             {"&cd1", "7"},
                                                             {"&tid", "UA-1-1"}}));
    // The calls on both trackers and on the library stand in one list in the order made. Building
    // a hit or reading results adds nothing to it.
    EXPECT_EQ(library->callNames(),
              (std::vector<std::string>{"trackerWithTrackingId", "trackerWithTrackingId", "set",
                                        "set", "send", "set", "send"}));

    // Counted by fields: each given field must be there with that text.
    EXPECT_EQ(library->hitsWith({{"&tid", "UA-1-1"}}), 2u);
    EXPECT_EQ(library->hitsWith({{"&t", "screenview"}, {"&cd", "Home"}}), 1u);
    EXPECT_EQ(library->hitsWith({{"&t", "event"}, {"&cd", "Home"}}), 0u);
    EXPECT_EQ(library->hitsWith({{"&ev", "0"}}), 0u);  // a number is no text
}

TEST(RecordingGoogleAnalyticsTest, TrackerOutlivingItsLibraryRecordsNothing) {
    auto library = std::make_shared<svc::RecordingGoogleAnalytics>();
    auto tracker = library->trackerWithTrackingId("UA-1-1");
    // Drops the test's only reference to the library while the tracker is still held.
    library.reset();
    tracker->send(svc::GoogleAnalytics::createScreenView());  // must not touch freed memory
}

TEST(RecordingGoogleAnalyticsTest, SharedLibraryIsReplaceable) {
    auto mine = std::make_shared<svc::RecordingGoogleAnalytics>();
    svc::GoogleAnalytics::setShared(mine);
    EXPECT_EQ(svc::GoogleAnalytics::shared(), mine);
    // Null brings in another library, not none. The old one is still held here, so the two
    // addresses compared are those of live objects.
    svc::GoogleAnalytics::setShared(nullptr);
    EXPECT_NE(svc::GoogleAnalytics::shared(), mine);
    EXPECT_TRUE(svc::GoogleAnalytics::shared());
}

}  // namespace
