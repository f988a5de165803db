#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "platform/base/Value.h"

namespace base {

constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";
constexpr const char* kFilePathErrorKey = "NSFilePath";

// Errors of this library: files, JSON, property lists and archives.
constexpr const char* kBaseErrorDomain = "CorvanaBaseErrorDomain";
enum BaseErrorCode : std::int64_t {
    kFileNotFoundError = 1,       // the file does not exist
    kFileReadError = 2,           // it exists but cannot be read
    kFileWriteError = 3,          // writing, syncing or renaming failed; the old file is untouched
    kMalformedJsonError = 10,     // bytes that are not JSON
    kMalformedPlistError = 11,    // bytes that are neither an XML nor a binary property list
    kUnsupportedValueError = 12,  // a value the target format cannot hold (null, object, ...)
    kMalformedArchiveError = 13,  // a property list that is not a keyed archive
};

// An error as the system passes them around: a domain, a numeric code and user info.
class Error {
  public:
    Error() = default;
    Error(std::string domain, std::int64_t code, Value userInfo = {})
        : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}
    static Error withDescription(std::string domain, std::int64_t code, std::string description);

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const Value& userInfo() const { return userInfo_; }
    Value& userInfo() { return userInfo_; }

    // The user info's description, else "The operation couldn't be completed. (domain error N.)".
    std::string localizedDescription() const;
    std::string description() const;  // domain, code and description, for logs

    bool operator==(const Error& o) const { return domain_ == o.domain_ && code_ == o.code_; }

  private:
    std::string domain_;
    std::int64_t code_ = 0;
    Value userInfo_;
};

// A value or an error.
template <class T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(v_); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

  private:
    std::variant<T, Error> v_;
};

template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return error_; }

  private:
    Error error_;
    bool ok_ = true;
};

using Status = Result<void>;

}  // namespace base

// Returns the error of a failed Result from the enclosing function.
#define BASE_TRY(expr)                                          \
    do {                                                        \
        auto&& base_try_result_ = (expr);                       \
        if (!base_try_result_) return base_try_result_.error(); \
    } while (0)
