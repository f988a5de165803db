#pragma once

#include <fmt/core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/Time.h"

namespace base::log {

enum class Level { Verbose, Debug, Info, Warning, Error };

// Context numbers group records of one library; 0 is the application's own.
constexpr int kDefaultContext = 0;

struct Record {
    Level level = Level::Info;
    int context = kDefaultContext;
    const char* file = "";
    const char* function = "";
    int line = 0;
    std::string message;
    Time time;  // wall time of the record; write() stamps it when left at 0
};

// Turns a record into the text a sink shows, or drops it (nothing).
class Formatter {
  public:
    virtual ~Formatter() = default;
    virtual std::optional<std::string> format(const Record& record) const = 0;
};

// Passes records through unchanged, except those of the listed contexts, which it drops.
class ContextFilterFormatter : public Formatter {
  public:
    ContextFilterFormatter() = default;
    explicit ContextFilterFormatter(std::set<int> blacklist) : blacklist_(std::move(blacklist)) {}

    void addToBlacklist(int context);
    void removeFromBlacklist(int context);
    bool isOnBlacklist(int context) const;
    std::set<int> blacklist() const;

    std::optional<std::string> format(const Record& record) const override;

  private:
    mutable std::mutex mutex_;
    std::set<int> blacklist_;
};

// An output for log records. Sinks are called on the thread that logs; they must be thread-safe.
// When the sink has a formatter, write() gets the formatted text as the record's message, and
// records the formatter drops never reach it.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void write(const Record& record) = 0;

    void setFormatter(std::shared_ptr<Formatter> formatter);
    std::shared_ptr<Formatter> formatter() const;

  private:
    mutable std::mutex formatterMutex_;
    std::shared_ptr<Formatter> formatter_;
};

// The built-in outputs: coloured console on stderr and the system log, both behind one spdlog
// logger that is itself a Sink (systemSink()).
struct Options {
    bool console = true;
    bool syslog = true;  // default: off when CORVANA_LOG_SYSLOG=0
};

// Runs `fn`; an exception it throws is logged ("<what> threw: ...") and goes no further.
void runCatching(std::string_view what, const std::function<void()>& fn);

void configure(const Options& options);
Options options();
std::shared_ptr<Sink> systemSink();

// Flushes the outputs and shuts spdlog down, for the end of main(). Logging still works after.
void shutdown();

// Gives the system sink a formatter that drops records of this context.
void setIgnoredContext(int context);

void write(Record record);
void addSink(std::shared_ptr<Sink> sink);
void removeSink(const std::shared_ptr<Sink>& sink);
// Records below the minimum are neither formatted nor written. Default Info, or CORVANA_LOG_LEVEL
// ("verbose", "debug", "info", "warning", "error").
void setLevel(Level minimum);
Level level();
inline bool isEnabled(Level l) {
    return l >= level();
}
const char* levelName(Level l);

// What a log line shows in place of a secret (token, password, key).
std::string redact(std::string_view secret);

template <class... Args>
void logf(Level level, int context, const char* file, const char* function, int line,
          fmt::format_string<Args...> format, Args&&... args) {
    if (!isEnabled(level)) return;
    write(Record{level, context, file, function, line,
                 fmt::format(format, std::forward<Args>(args)...), Time()});
}

}  // namespace base::log

// fmt-style messages: LOG_ERROR("cannot open {}: {}", path, error.description());
#define BASE_LOG(level, context, ...) \
    ::base::log::logf(level, context, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define LOG_VERBOSE(...) \
    BASE_LOG(::base::log::Level::Verbose, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_DEBUG(...) \
    BASE_LOG(::base::log::Level::Debug, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_INFO(...) BASE_LOG(::base::log::Level::Info, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_WARNING(...) \
    BASE_LOG(::base::log::Level::Warning, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_ERROR(...) \
    BASE_LOG(::base::log::Level::Error, ::base::log::kDefaultContext, __VA_ARGS__)
