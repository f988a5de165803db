/*
 * Drives the logging macros and inspects what arrives at registered sinks, on the error stream or
 * in a child process. A record passes the level threshold, then goes to each sink, whose formatter
 * may rewrite its message or drop it for that sink alone. Level, sinks and configuration are
 * shared by the whole process, so the fixture sets them before a test and takes its sink out
 * afterwards. The tests also cover sinks that log, throw, or come and go while other threads are
 * logging.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace base::log {
namespace {

constexpr int kCrmContext = 1502;
constexpr int kNoisyContext = 1501;

class RecordingSink : public Sink {
  public:
    // Needs the lock because the thread test below logs from four threads at once into one sink.
    void write(const Record& record) override {
        std::lock_guard lock(mutex);
        records.push_back(record);
    }
    // Returns a copy made under the lock, so a test can look through the records while others may
    // still be added.
    std::vector<Record> taken() {
        std::lock_guard lock(mutex);
        return records;
    }
    std::mutex mutex;
    std::vector<Record> records;
};

class LogTest : public ::testing::Test {
  protected:
    // The system outputs are off to keep test runs quiet. The level is set anew each time because
    // it outlives a test: LevelThreshold leaves it at Warning, which would hide the Info records
    // other tests expect.
    void SetUp() override {
        configure({.console = false, .syslog = false});
        setLevel(Level::Verbose);
        addSink(sink);
    }
    void TearDown() override { removeSink(sink); }

    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(LogTest, RecordCarriesContextAndPlace) {
    // The expected place is the line right after this one, so the log call must stay directly
    // below; even a comment between them would break the check.
    int line = __LINE__ + 1;
    BASE_LOG(Level::Error, kCrmContext, "cannot reach {}:{}", "crm.local", 8443);
    auto records = sink->taken();
    ASSERT_EQ(1u, records.size());
    const Record& r = records[0];
    EXPECT_EQ(Level::Error, r.level);
    EXPECT_EQ(kCrmContext, r.context);
    EXPECT_EQ("cannot reach crm.local:8443", r.message);
    EXPECT_STREQ(__FILE__, r.file);
    EXPECT_EQ(line, r.line);
    // GoogleTest turns the body of a test into a method called TestBody, which is what the macro
    // sees as the current function.
    EXPECT_STREQ("TestBody", r.function);
    EXPECT_GT(r.time.seconds(), 1.6e9);  // stamped with the wall time

    LOG_INFO("plain");
    EXPECT_EQ(kDefaultContext, sink->taken().at(1).context);
}

TEST_F(LogTest, LongMessagesAreCutOnACharacterBoundary) {
    std::string body;
    // "reply: " takes seven bytes, so the two-byte characters start at odd offsets 7, 9, 11 and so
    // on. A cut made at an even offset without regard to characters would leave half of one.
    for (int i = 0; i < 1 << 20; ++i) body += "\u00e9";  // two bytes each, 2 MB
    LOG_WARNING("reply: {}", body);
    LOG_INFO("short");
    auto records = sink->taken();
    ASSERT_EQ(2u, records.size());
    const std::string& cut = records[0].message;
    EXPECT_LE(cut.size(), 1536u) << "room for the time, level and place within 2 KB";
    EXPECT_GT(cut.size(), 1500u);
    EXPECT_TRUE(cut.starts_with("reply: \u00e9"));
    EXPECT_TRUE(cut.ends_with("\u00e9\u2026")) << "no half character before the mark";
    EXPECT_EQ("short", records[1].message);
}

TEST_F(LogTest, LevelThreshold) {
    setLevel(Level::Warning);
    LOG_VERBOSE("v");
    LOG_DEBUG("d");
    LOG_INFO("i");
    LOG_WARNING("w");
    LOG_ERROR("e");
    // Calls write directly, past the macros, to show that the threshold holds there too: Info is
    // below Warning, so "direct" must not appear.
    write(Record{Level::Info, 0, "f", "fn", 1, "direct", Time()});
    std::string seen;
    for (const Record& r : sink->taken()) seen += r.message;
    EXPECT_EQ("we", seen);
    EXPECT_FALSE(isEnabled(Level::Info));
    EXPECT_TRUE(isEnabled(Level::Error));
}

TEST_F(LogTest, ContextFilterFormatterDropsOnlyItsSinksRecords) {
    auto filtered = std::make_shared<RecordingSink>();
    auto formatter = std::make_shared<ContextFilterFormatter>();
    formatter->addToBlacklist(kNoisyContext);
    filtered->setFormatter(formatter);
    addSink(filtered);

    BASE_LOG(Level::Error, kNoisyContext, "noisy");
    BASE_LOG(Level::Error, kCrmContext, "crm");
    LOG_INFO("app");

    std::string seen;
    for (const Record& r : filtered->taken()) seen += r.message + ";";
    EXPECT_EQ("crm;app;", seen);
    EXPECT_EQ(3u, sink->taken().size());  // a sink without the formatter gets everything

    // The formatter is already attached to the sink, so this shows that changes to its list take
    // effect on later records without setting it again.
    formatter->removeFromBlacklist(kNoisyContext);
    BASE_LOG(Level::Error, kNoisyContext, "noisy again");
    EXPECT_EQ("noisy again", filtered->taken().back().message);
    removeSink(filtered);
}

TEST_F(LogTest, FormatterTextReachesTheSink) {
    class Upper : public Formatter {
      public:
        // The returned text replaces the message in the record that the sink is given; the sink
        // itself does no formatting.
        std::optional<std::string> format(const Record& r) const override {
            return std::to_string(r.context) + ": " + r.message;
        }
    };
    sink->setFormatter(std::make_shared<Upper>());
    BASE_LOG(Level::Info, 7, "hello");
    EXPECT_EQ("7: hello", sink->taken().at(0).message);
}

TEST_F(LogTest, SystemSinkDropsTheIgnoredContext) {
    configure({.console = true, .syslog = false});
    setIgnoredContext(kNoisyContext);
    ::testing::internal::CaptureStderr();
    BASE_LOG(Level::Error, kNoisyContext, "should not show");
    BASE_LOG(Level::Error, kCrmContext, "crm lost connection");
    shutdown();  // flushes
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string::npos, out.find("should not show")) << out;
    EXPECT_NE(std::string::npos, out.find("[1502] LogTest.cpp:")) << out;
    EXPECT_NE(std::string::npos, out.find("crm lost connection")) << out;
    EXPECT_EQ(2u, sink->taken().size());  // our own sinks still see both
}

TEST_F(LogTest, AddRemoveSinks) {
    addSink(sink);  // twice is once
    LOG_INFO("one");
    removeSink(sink);
    LOG_INFO("two");
    ASSERT_EQ(1u, sink->taken().size());
    // Null sinks are accepted and ignored; the log call after them checks that no null entry was
    // left to be called.
    addSink(nullptr);
    removeSink(nullptr);
    LOG_INFO("three");
}

TEST_F(LogTest, SinkThatLogsDoesNotRecurse) {
    class Echo : public Sink {
      public:
        void write(const Record& r) override {
            ++calls;
            // Logs from inside write. Were this record handed back to the same sink, each call
            // would cause another without end; a count of 1 shows that it is not.
            LOG_ERROR("echo of {}", r.message);
        }
        std::atomic<int> calls{0};
    };
    auto echo = std::make_shared<Echo>();
    addSink(echo);
    LOG_INFO("ping");
    EXPECT_EQ(1, echo->calls.load());
    removeSink(echo);
}

TEST_F(LogTest, ThrowingSinkDoesNotReachTheCaller) {
    class Thrower : public Sink {
      public:
        void write(const Record&) override { throw std::runtime_error("disk full"); }
    };
    auto thrower = std::make_shared<Thrower>();
    addSink(thrower);
    EXPECT_NO_THROW(LOG_ERROR("still fine"));
    removeSink(thrower);
}

TEST_F(LogTest, ManyThreadsWhileSinksChange) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Four threads with 500 records each make the 2000 expected below. The fifth thread
            // logs nothing, so a different total means that changing the sinks lost or repeated a
            // record.
            for (int i = 0; i < 500; ++i) BASE_LOG(Level::Info, t, "record {}", i);
        });
    threads.emplace_back([] {
        for (int i = 0; i < 200; ++i) {
            auto extra = std::make_shared<RecordingSink>();
            addSink(extra);
            removeSink(extra);
        }
    });
    for (auto& th : threads) th.join();
    EXPECT_EQ(2000u, sink->taken().size());
}

TEST(Log, RedactHidesSecrets) {
    const std::string token = "EAAB-secret-token-1234";
    std::string shown = redact(token);
    // The replacement is the same text whatever the secret, so not even its length shows. An empty
    // value is marked differently, which lets a log reveal that a secret was not set.
    EXPECT_EQ("<redacted>", shown);
    EXPECT_EQ(std::string::npos, shown.find("1234"));
    EXPECT_EQ("<empty>", redact(""));
}

TEST(LogDeathTest, LoggingAtProcessExitIsSafe) {
    // The body runs in a child process, and the pattern is matched against its error output, so it
    // also fixes the order of the three messages. The exit handler is registered first, and since
    // handlers run in reverse order it logs after whatever was registered later has been torn
    // down.
    EXPECT_EXIT(
        {
            std::atexit([] { LOG_ERROR("said at exit"); });
            configure({.console = true, .syslog = false});
            LOG_ERROR("before shutdown");
            shutdown();
            LOG_ERROR("after shutdown");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "before shutdown(.|\n)*after shutdown(.|\n)*said at exit");
}

}  // namespace
}  // namespace base::log
