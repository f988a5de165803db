#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/base/WeakCallback.h"

namespace base {

namespace detail {

// What bindWeakOr returns: `fn`'s answer while the object lives, the fallback's after.
template <class T, class Fallback, class F>
struct WeakBoundOr {
    std::weak_ptr<T> weak;
    Fallback fallback;
    F fn;

    template <class... Args>
    auto operator()(Args&&... args) -> std::invoke_result_t<F&, T&, Args...> {
        return call<F&, Fallback&>(fn, fallback, std::forward<Args>(args)...);
    }
    template <class... Args>
    auto operator()(Args&&... args) const -> std::invoke_result_t<const F&, T&, Args...> {
        return call<const F&, const Fallback&>(fn, fallback, std::forward<Args>(args)...);
    }

  private:
    template <class G, class H, class... Args>
    auto call(G f, H back, Args&&... args) const -> std::invoke_result_t<G, T&, Args...> {
        using R = std::invoke_result_t<G, T&, Args...>;
        auto self = weak.lock();
        if (self) return std::invoke(f, *self, std::forward<Args>(args)...);
        if constexpr (std::is_invocable_v<H, Args...>) {
            return R(std::invoke(back, std::forward<Args>(args)...));
        } else {
            return R(back);
        }
    }
};

}  // namespace detail

// bindWeak for a call that needs an answer: `fn` (taking `T&` and the call's arguments) answers
// while the object lives, holding it for the length of the call; once it has gone, `fallback`
// does: a value, or a function taking the call's arguments (a task continuation that passes its
// previous task on):
//   chain(bindWeakOr(this, [](const Link& previous) { return previous; },
//                    [](Client& self, const Link& previous) { return self.send(previous); }));
template <class T, class Fallback, class F>
auto bindWeakOr(std::weak_ptr<T> weak, Fallback fallback, F fn) {
    return detail::WeakBoundOr<T, Fallback, F>{std::move(weak), std::move(fallback), std::move(fn)};
}

template <class T, class Fallback, class F>
auto bindWeakOr(T* self, Fallback fallback, F fn) {
    return bindWeakOr(weakFrom(self), std::move(fallback), std::move(fn));
}

}  // namespace base
