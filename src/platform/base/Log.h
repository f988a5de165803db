#pragma once

#include <fmt/core.h>

#include <memory>
#include <string>
#include <string_view>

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
};

// An output for log records. Sinks are called on the thread that logs; they must be thread-safe.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Record& record) = 0;
};

void write(Record record);
void addSink(std::shared_ptr<Sink> sink);
void removeSink(const std::shared_ptr<Sink>& sink);
void setLevel(Level minimum);
Level level();

template <class... Args>
void logf(Level level, int context, const char* file, const char* function, int line,
          fmt::format_string<Args...> format, Args&&... args) {
    write(Record{level, context, file, function, line,
                 fmt::format(format, std::forward<Args>(args)...)});
}

}  // namespace base::log

// fmt-style messages: LOG_ERROR("cannot open {}: {}", path, error.description());
#define BASE_LOG(level, context, ...) \
    ::base::log::logf(level, context, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define LOG_VERBOSE(...) BASE_LOG(::base::log::Level::Verbose, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_DEBUG(...) BASE_LOG(::base::log::Level::Debug, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_INFO(...) BASE_LOG(::base::log::Level::Info, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_WARNING(...) BASE_LOG(::base::log::Level::Warning, ::base::log::kDefaultContext, __VA_ARGS__)
#define LOG_ERROR(...) BASE_LOG(::base::log::Level::Error, ::base::log::kDefaultContext, __VA_ARGS__)
