#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/Error.h"

namespace base {

class OperationQueue;
template <class T>
class Task;
template <class T>
class TaskCompletionSource;

// Errors made from exceptions thrown by continuations.
constexpr const char* kTaskErrorDomain = "base.task";

namespace detail {

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {
    using Inner = T;
};

template <class R>
struct Unwrap {
    using type = R;
};
template <class U>
struct Unwrap<Task<U>> {
    using type = U;
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// Where a continuation runs: the main thread when `queue` is empty, else that queue; or inline
// on whatever thread completed the task (internal forwarding only).
struct TaskExecutor {
    std::shared_ptr<OperationQueue> queue;
    bool isInline = false;
};

void dispatchContinuation(const TaskExecutor& executor, std::function<void()> fn);
Error errorFromCurrentException();
void logDoubleCompletion();

template <class T>
struct TaskState {
    using Callback = std::function<void(const Task<T>&)>;

    std::mutex mutex;
    bool completed = false;
    std::optional<Stored<T>> result;
    std::optional<Error> error;
    std::vector<Callback> callbacks;

    static bool complete(const std::shared_ptr<TaskState>& state, std::optional<Stored<T>> result,
                         std::optional<Error> error) {
        std::vector<Callback> callbacks;
        {
            std::lock_guard lock(state->mutex);
            if (state->completed) return false;
            state->completed = true;
            state->result = std::move(result);
            state->error = std::move(error);
            callbacks.swap(state->callbacks);
        }
        Task<T> task(state);
        for (auto& cb : callbacks) cb(task);
        return true;
    }
};

// Runs `call` and completes `tcs` with what it returns (a value, nothing, or a task to follow),
// or with an error when it throws.
template <class U, class Call>
void settle(TaskCompletionSource<U>& tcs, Call&& call);

template <class U>
void forward(const Task<U>& from, TaskCompletionSource<U>& to);

}  // namespace detail

// A promise-style result that arrives later: completed once, with a result or an error.
// Continuations run on the main thread unless given a queue: inline when the task completes on
// the main thread (or is already complete there), else posted with postToMain.
template <class T>
class Task {
  public:
    using ValueType = T;
    using State = detail::TaskState<T>;

    Task() : state_(std::make_shared<State>()) {}  // pending until a source completes it
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    template <class U = T>
    requires(!std::is_void_v<U>) static Task fromResult(U value) {
        auto state = std::make_shared<State>();
        State::complete(state, std::move(value), std::nullopt);
        return Task(state);
    }
    static Task fromResult() requires std::is_void_v<T> {
        auto state = std::make_shared<State>();
        State::complete(state, std::monostate{}, std::nullopt);
        return Task(state);
    }
    static Task fromError(Error error) {
        auto state = std::make_shared<State>();
        State::complete(state, std::nullopt, std::move(error));
        return Task(state);
    }

    bool isCompleted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed;
    }
    bool isFaulted() const {
        std::lock_guard lock(state_->mutex);
        return state_->completed && state_->error.has_value();
    }
    // The result of a task completed without error (a default value otherwise).
    const detail::Stored<T>& result() const {
        std::lock_guard lock(state_->mutex);
        if (state_->result) return *state_->result;
        static const detail::Stored<T> kNone{};
        return kNone;
    }
    // The error of a faulted task (an empty error otherwise).
    const Error& error() const {
        std::lock_guard lock(state_->mutex);
        if (state_->error) return *state_->error;
        static const Error kNone;
        return kNone;
    }

    // fn(const T&) (or fn() for Task<void>) returning U, void or Task<U>; runs only on success,
    // an error skips it and passes on.
    template <class F>
    auto then(F fn, std::shared_ptr<OperationQueue> queue = nullptr) const {
        using R = decltype(invokeWithResult(fn, std::declval<const Task&>()));
        using U = typename detail::Unwrap<R>::type;
        TaskCompletionSource<U> tcs;
        addCallback({std::move(queue), false}, [tcs, fn = std::move(fn)](const Task& t) mutable {
            if (t.isFaulted()) {
                tcs.trySetError(t.error());
                return;
            }
            detail::settle<U>(tcs, [&]() -> R { return invokeWithResult(fn, t); });
        });
        return tcs.task();
    }

    // fn(const Task<T>&) returning U, void or Task<U>; runs on success and on error.
    template <class F>
    auto continueWith(F fn, std::shared_ptr<OperationQueue> queue = nullptr) const {
        using R = std::invoke_result_t<F&, const Task&>;
        using U = typename detail::Unwrap<R>::type;
        TaskCompletionSource<U> tcs;
        addCallback({std::move(queue), false}, [tcs, fn = std::move(fn)](const Task& t) mutable {
            detail::settle<U>(tcs, [&]() -> R { return fn(t); });
        });
        return tcs.task();
    }

    // fn(const Error&) returning T or Task<T> (void or Task<void> for Task<void>); runs only on
    // error, a result passes through.
    template <class F>
    Task catchError(F fn, std::shared_ptr<OperationQueue> queue = nullptr) const {
        using R = std::invoke_result_t<F&, const Error&>;
        static_assert(std::is_same_v<typename detail::Unwrap<R>::type, T>,
                      "catchError must recover with the task's own type");
        TaskCompletionSource<T> tcs;
        addCallback({std::move(queue), false}, [tcs, fn = std::move(fn)](const Task& t) mutable {
            if (!t.isFaulted()) {
                detail::forward(t, tcs);
                return;
            }
            detail::settle<T>(tcs, [&]() -> R { return fn(t.error()); });
        });
        return tcs.task();
    }

    // Internal: `cb` runs through `executor` once the task completes.
    void addCallback(detail::TaskExecutor executor, std::function<void(const Task&)> cb) const {
        auto dispatch = [executor = std::move(executor), cb = std::move(cb)](const Task& t) {
            if (executor.isInline) {
                cb(t);
                return;
            }
            detail::dispatchContinuation(executor, [cb, t] { cb(t); });
        };
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->completed) {
                state_->callbacks.push_back(std::move(dispatch));
                return;
            }
        }
        dispatch(*this);
    }

  private:
    template <class F>
    static decltype(auto) invokeWithResult(F& fn, const Task& t) {
        if constexpr (std::is_void_v<T>) {
            return fn();
        } else {
            return fn(t.result());
        }
    }

    std::shared_ptr<State> state_;
};

// The producing side of a Task.
template <class T>
class TaskCompletionSource {
  public:
    using State = detail::TaskState<T>;

    TaskCompletionSource() : state_(std::make_shared<State>()) {}

    Task<T> task() const { return Task<T>(state_); }

    template <class U = T>
    requires(!std::is_void_v<U>) bool trySetResult(U value) {
        return State::complete(state_, std::move(value), std::nullopt);
    }
    bool trySetResult() requires std::is_void_v<T> {
        return State::complete(state_, std::monostate{}, std::nullopt);
    }
    bool trySetError(Error error) {
        return State::complete(state_, std::nullopt, std::move(error));
    }

    // As the try forms; a second completion is ignored and logged.
    template <class U = T>
    requires(!std::is_void_v<U>) void setResult(U value) {
        if (!trySetResult(std::move(value))) detail::logDoubleCompletion();
    }
    void setResult() requires std::is_void_v<T> {
        if (!trySetResult()) detail::logDoubleCompletion();
    }
    void setError(Error error) {
        if (!trySetError(std::move(error))) detail::logDoubleCompletion();
    }

  private:
    std::shared_ptr<State> state_;
};

namespace detail {

template <class U>
void forward(const Task<U>& from, TaskCompletionSource<U>& to) {
    if (from.isFaulted()) {
        to.trySetError(from.error());
    } else if constexpr (std::is_void_v<U>) {
        to.trySetResult();
    } else {
        to.trySetResult(from.result());
    }
}

template <class U, class Call>
void settle(TaskCompletionSource<U>& tcs, Call&& call) {
    using R = decltype(call());
    try {
        if constexpr (IsTask<R>::value) {
            R inner = call();
            inner.addCallback({nullptr, true}, [tcs](const R& t) mutable { forward(t, tcs); });
        } else if constexpr (std::is_void_v<R>) {
            call();
            tcs.trySetResult();
        } else {
            tcs.trySetResult(call());
        }
    } catch (...) {
        tcs.trySetError(errorFromCurrentException());
    }
}

}  // namespace detail

// Completes when every task has a result, with the results in the given order; completes with the
// first error as soon as any task fails. An empty list completes at once.
template <class T>
requires(!std::is_void_v<T>) Task<std::vector<T>> whenAll(const std::vector<Task<T>>& tasks) {
    struct Join {
        std::mutex mutex;
        std::size_t remaining;
        std::vector<std::optional<T>> results;
        TaskCompletionSource<std::vector<T>> tcs;
    };
    auto join = std::make_shared<Join>();
    join->remaining = tasks.size();
    join->results.resize(tasks.size());
    if (tasks.empty()) join->tcs.trySetResult(std::vector<T>{});
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        tasks[i].addCallback({nullptr, true}, [join, i](const Task<T>& t) {
            if (t.isFaulted()) {
                join->tcs.trySetError(t.error());
                return;
            }
            std::vector<T> all;
            {
                std::lock_guard lock(join->mutex);
                join->results[i] = t.result();
                if (--join->remaining > 0) return;
                all.reserve(join->results.size());
                for (auto& r : join->results) all.push_back(std::move(*r));
            }
            join->tcs.trySetResult(std::move(all));
        });
    }
    return join->tcs.task();
}

inline Task<void> whenAll(const std::vector<Task<void>>& tasks) {
    struct Join {
        std::mutex mutex;
        std::size_t remaining;
        TaskCompletionSource<void> tcs;
    };
    auto join = std::make_shared<Join>();
    join->remaining = tasks.size();
    if (tasks.empty()) join->tcs.trySetResult();
    for (const auto& task : tasks) {
        task.addCallback({nullptr, true}, [join](const Task<void>& t) {
            if (t.isFaulted()) {
                join->tcs.trySetError(t.error());
                return;
            }
            {
                std::lock_guard lock(join->mutex);
                if (--join->remaining > 0) return;
            }
            join->tcs.trySetResult();
        });
    }
    return join->tcs.task();
}

}  // namespace base
