#include "platform/base/Log.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/syslog_sink.h>
#include <spdlog/spdlog.h>
#include <strings.h>
#include <syslog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/SharedSlot.h"

namespace base::log {

namespace {

// The context of the record being handed to spdlog; read by the "%*" pattern flag.
thread_local int tlContext = kDefaultContext;
// Set while a record is being delivered: a sink that logs would otherwise recurse.
thread_local bool tlDelivering = false;

class ContextFlag : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg&, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        fmt::format_to(std::back_inserter(dest), "{}", tlContext);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<ContextFlag>();
    }
};

std::unique_ptr<spdlog::formatter> makePattern(const std::string& pattern) {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<ContextFlag>('*').set_pattern(pattern);
    return formatter;
}

spdlog::level::level_enum toSpdlog(Level l) {
    switch (l) {
        case Level::Verbose:
            return spdlog::level::trace;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warning:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

std::optional<Level> levelFromName(const char* name) {
    if (!name) return std::nullopt;
    static constexpr std::pair<const char*, Level> kNames[] = {
        {"verbose", Level::Verbose}, {"debug", Level::Debug}, {"info", Level::Info},
        {"warning", Level::Warning}, {"error", Level::Error},
    };
    for (const auto& [text, l] : kNames)
        if (strcasecmp(name, text) == 0) return l;
    return std::nullopt;
}

// Console and system log behind one spdlog logger. The logger is not registered with spdlog,
// so spdlog::shutdown() at exit leaves it alone. It is made at the first record after a
// configuration: a process that logs nothing (or is configured twice at start) makes none.
class SystemSink : public Sink {
  public:
    void configure(const Options& options) {
        std::lock_guard lock(mutex_);
        options_ = options;
        logger_.reset();
    }

    void flush() {
        if (auto logger = current(false)) logger->flush();
    }

    Options options() const {
        std::lock_guard lock(mutex_);
        return options_;
    }

    void write(const Record& record) override {
        auto logger = current(true);
        if (!logger) return;
        tlContext = record.context;
        logger->log(spdlog::source_loc{record.file, record.line, record.function},
                    toSpdlog(record.level), spdlog::string_view_t(record.message));
    }

  private:
    std::shared_ptr<spdlog::logger> current(bool make) {
        std::lock_guard lock(mutex_);
        if (!logger_ && make) {
            try {
                logger_ = makeLogger(options_);
            } catch (const std::exception& e) {
                // spdlog throws when a sink cannot be set up: records go nowhere until the next
                // configuration.
                std::fprintf(stderr, "log: cannot set up the outputs: %s\n", e.what());
                logger_ = std::make_shared<spdlog::logger>("corvana");
            }
        }
        return logger_;
    }

    static std::shared_ptr<spdlog::logger> makeLogger(const Options& options) {
        std::vector<spdlog::sink_ptr> sinks;
        if (options.console) {
            auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
            console->set_formatter(makePattern("%Y-%m-%d %H:%M:%S.%e %^%-7l%$ [%*] %s:%# %v"));
            sinks.push_back(std::move(console));
        }
        if (options.syslog) {
            auto sys =
                std::make_shared<spdlog::sinks::syslog_sink_mt>("corvana", LOG_PID, LOG_USER, true);
            sys->set_formatter(makePattern("[%*] %s:%# %v"));
            sinks.push_back(std::move(sys));
        }
        auto logger = std::make_shared<spdlog::logger>("corvana", sinks.begin(), sinks.end());
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::warn);
        return logger;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<spdlog::logger> logger_;
    Options options_;
};

using SinkList = std::vector<std::shared_ptr<Sink>>;

struct State {
    State() { restoreDefaults(); }

    // The outputs, formatter and level a process starts with.
    void restoreDefaults() {
        const char* sys = std::getenv("CORVANA_LOG_SYSLOG");
        Options defaults;
        defaults.syslog = !(sys && std::strcmp(sys, "0") == 0);
        systemSink->configure(defaults);
        systemSink->setFormatter(nullptr);
        {
            std::lock_guard lock(mutex);
            sinks = std::make_shared<const SinkList>(SinkList{systemSink});
        }
        auto l = levelFromName(std::getenv("CORVANA_LOG_LEVEL"));
        minimum = l ? *l : Level::Info;
    }

    std::shared_ptr<const SinkList> snapshot() {
        std::lock_guard lock(mutex);
        return sinks;
    }

    std::atomic<Level> minimum{Level::Info};
    std::shared_ptr<SystemSink> systemSink = std::make_shared<SystemSink>();
    std::mutex mutex;
    std::shared_ptr<const SinkList> sinks;  // copied on change, so writers never hold the lock
};

// Never destroyed: records written from static destructors and atexit handlers still work.
// A reset of the shared objects (tests) gives it back its first outputs and level.
State& state() {
    static State* s = [] {
        auto* created = new State;
        registerSharedClear([created] { created->restoreDefaults(); });
        return created;
    }();
    return *s;
}

// The longest message a record carries: a longer one is cut and ends in "…", so that every log
// line, with its time, level and place, stays within 2 KB.
constexpr std::size_t kMaxMessageBytes = 1536;

// Cuts a message to kMaxMessageBytes on a UTF-8 character boundary, marked with "…".
void cutMessage(std::string& message) {
    if (message.size() <= kMaxMessageBytes) return;
    constexpr std::string_view kMark = "\u2026";
    std::size_t end = kMaxMessageBytes - kMark.size();
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
    message.resize(end);
    message += kMark;
}

void deliver(Sink& sink, const Record& record) {
    auto formatter = sink.formatter();
    if (!formatter) {
        sink.write(record);
        return;
    }
    std::optional<std::string> text = formatter->format(record);
    if (!text) return;
    if (*text == record.message) {
        sink.write(record);
        return;
    }
    Record formatted = record;
    formatted.message = std::move(*text);
    cutMessage(formatted.message);
    sink.write(formatted);
}

}  // namespace

void ContextFilterFormatter::addToBlacklist(int context) {
    std::lock_guard lock(mutex_);
    blacklist_.insert(context);
}

void ContextFilterFormatter::removeFromBlacklist(int context) {
    std::lock_guard lock(mutex_);
    blacklist_.erase(context);
}

bool ContextFilterFormatter::isOnBlacklist(int context) const {
    std::lock_guard lock(mutex_);
    return blacklist_.count(context) != 0;
}

std::set<int> ContextFilterFormatter::blacklist() const {
    std::lock_guard lock(mutex_);
    return blacklist_;
}

std::optional<std::string> ContextFilterFormatter::format(const Record& record) const {
    if (isOnBlacklist(record.context)) return std::nullopt;
    return record.message;
}

void Sink::setFormatter(std::shared_ptr<Formatter> formatter) {
    std::lock_guard lock(formatterMutex_);
    formatter_ = std::move(formatter);
}

std::shared_ptr<Formatter> Sink::formatter() const {
    std::lock_guard lock(formatterMutex_);
    return formatter_;
}

void configure(const Options& opts) {
    state().systemSink->configure(opts);
}

Options options() {
    return state().systemSink->options();
}

std::shared_ptr<Sink> systemSink() {
    return state().systemSink;
}

void shutdown() {
    try {
        state().systemSink->flush();
        spdlog::shutdown();
    } catch (...) {
    }
}

void runCatching(std::string_view what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LOG_ERROR("{} threw: {}", what, e.what());
    } catch (...) {
        LOG_ERROR("{} threw an unknown exception", what);
    }
}

void setIgnoredContext(int context) {
    systemSink()->setFormatter(std::make_shared<ContextFilterFormatter>(std::set<int>{context}));
}

void write(Record record) {
    State& s = state();
    if (record.level < s.minimum.load(std::memory_order_relaxed)) return;
    if (tlDelivering) return;
    tlDelivering = true;
    if (record.time == Time()) {
        using namespace std::chrono;
        record.time =
            Time::fromSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
    }
    if (!record.file) record.file = "";
    if (!record.function) record.function = "";
    cutMessage(record.message);
    auto sinks = s.snapshot();
    for (const auto& sink : *sinks) {
        try {
            deliver(*sink, record);
        } catch (...) {
            // A failing output must not take the caller down with it.
        }
    }
    tlDelivering = false;
}

void addSink(std::shared_ptr<Sink> sink) {
    if (!sink) return;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (std::find(s.sinks->begin(), s.sinks->end(), sink) != s.sinks->end()) return;
    auto next = std::make_shared<SinkList>(*s.sinks);
    next->push_back(std::move(sink));
    s.sinks = std::move(next);
}

void removeSink(const std::shared_ptr<Sink>& sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto next = std::make_shared<SinkList>(*s.sinks);
    next->erase(std::remove(next->begin(), next->end(), sink), next->end());
    s.sinks = std::move(next);
}

void setLevel(Level minimum) {
    state().minimum.store(minimum);
}

Level level() {
    return state().minimum.load(std::memory_order_relaxed);
}

const char* levelName(Level l) {
    switch (l) {
        case Level::Verbose:
            return "verbose";
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warning:
            return "warning";
        case Level::Error:
            return "error";
    }
    return "info";
}

std::string redact(std::string_view secret) {
    // No hash either: a short hash of a short password is easy to reverse.
    return secret.empty() ? "<empty>" : "<redacted>";
}

}  // namespace base::log
