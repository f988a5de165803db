#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/base/Value.h"

namespace base {

constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";
constexpr const char* kFilePathErrorKey = "NSFilePath";
// The system's error number (errno) behind a file error, where there is one.
constexpr const char* kSystemErrorKey = "CorvanaSystemError";

// Errors of this library: files, JSON, property lists and archives.
constexpr const char* kBaseErrorDomain = "CorvanaBaseErrorDomain";
enum BaseErrorCode : std::int64_t {
    kFileNotFoundError = 1,       // the file does not exist
    kFileReadError = 2,           // it exists but cannot be read
    kFileWriteError = 3,          // writing, syncing or renaming failed; the old file is untouched
    kFileTooLargeError = 4,       // larger than what such a file holds: refused unread
    kMalformedJsonError = 10,     // bytes that are not JSON
    kMalformedPlistError = 11,    // bytes that are neither an XML nor a binary property list
    kUnsupportedValueError = 12,  // a value the target format cannot hold (null, object, ...)
    kMalformedArchiveError = 13,  // a property list that is not a keyed archive
};

// An error as the system passes them around: a domain, a numeric code and user info.
// [[nodiscard]]: an error made or returned and then dropped is a mistake.
class [[nodiscard]] Error {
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

// A value or an error. [[nodiscard]]: every call that returns one must look at it, or say with
// an explicit (void) and a comment why the outcome does not matter.
template <class T>
class [[nodiscard]] Result {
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

// A success holds no Error: parsers return one from every step, and making and destroying an
// empty Error each time was a tenth of their work.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_ ? *error_ : noError(); }

  private:
    static const Error& noError() {
        static const Error none;
        return none;
    }
    std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace base

namespace base::detail {

// What BASE_TRY yields: the value of a successful Result, moved out when the Result is a
// temporary, copied when it names an object that lives on.
template <class T>
T tryValue(Result<T>&& result) {
    return std::move(result.value());
}
template <class T>
T tryValue(const Result<T>& result) {
    return result.value();
}
inline void tryValue(Result<void>&&) {}
inline void tryValue(const Result<void>&) {}

}  // namespace base::detail

// An expression: the value of a successful Result (nothing for a Status), or, when it failed,
// returns its error from the enclosing function, which may return any Result<U> or Status.
//     auto text = BASE_TRY(readTextFile(path));
//     BASE_TRY(writeFileAtomically(path, bytes));
// (A GCC/Clang statement expression.)
#define BASE_TRY(expr)                                                                        \
    ({                                                                                        \
        auto&& base_try_result_ = (expr);                                                     \
        if (!base_try_result_) return base_try_result_.error();                               \
        ::base::detail::tryValue(std::forward<decltype(base_try_result_)>(base_try_result_)); \
    })
