#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace base {

// Wraps `fn` so it runs only while the object behind `weak` lives; afterwards calls are dropped
// silently. `fn` is called with the object first: a lambda taking `T&` or a member function.
//   loop.postDelayed(1, bindWeak(weak_from_this(), &Player::tick));
template <class T, class F>
auto bindWeak(std::weak_ptr<T> weak, F fn) {
    return [weak = std::move(weak), fn = std::move(fn)](auto&&... args) {
        if (auto self = weak.lock()) std::invoke(fn, *self, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace base
