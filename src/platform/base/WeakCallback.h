#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

namespace detail {

// Reports `self` having no shared owner: the object is still in its constructor, or was never
// made by make_shared. Debug builds stop there; others log and go on.
void reportNoSharedOwner(const char* what);

// The owner of `self` as a T, or null; `owned` tells whether any shared_ptr ever owned it (an
// object in its destructor was owned, one in its constructor was not).
template <class T>
std::shared_ptr<T> lockSelf(T* self, bool& owned) {
    auto weak = self->weak_from_this();
    using Weak = decltype(weak);
    owned = weak.owner_before(Weak{}) || Weak{}.owner_before(weak);
    auto owner = weak.lock();
    if (!owner) return nullptr;
    return std::shared_ptr<T>(std::move(owner), self);  // aliasing: no cast, any base
}

// What bindWeak returns: calls `fn` with the object while it lives.
template <class T, class F>
struct WeakBound {
    std::weak_ptr<T> weak;
    F fn;

    template <class... Args>
    void operator()(Args&&... args) {
        call(fn, std::forward<Args>(args)...);
    }
    template <class... Args>
    void operator()(Args&&... args) const {
        call(fn, std::forward<Args>(args)...);
    }

  private:
    template <class G, class... Args>
    void call(G& f, Args&&... args) const {
        auto self = weak.lock();
        if (!self) return;
        if constexpr (std::is_invocable_v<G&, T&, Args...>) {
            std::invoke(f, *self, std::forward<Args>(args)...);
        } else {
            static_assert(std::is_invocable_v<G&, T&>,
                          "bindWeak: fn takes neither (T&, args...) nor (T&)");
            std::invoke(f, *self);
        }
    }
};

}  // namespace detail

// `this` as a shared_ptr of its own static type, for classes deriving (at any depth) from
// std::enable_shared_from_this:
//   delegate_->didFinish(base::sharedFrom(this));
// Null after a loud failure when no shared_ptr owns the object (in its constructor or
// destructor).
template <class T>
std::shared_ptr<T> sharedFrom(T* self) {
    bool owned = false;
    auto shared = detail::lockSelf(self, owned);
    if (!shared) detail::reportNoSharedOwner("sharedFrom");
    return shared;
}

// The weak form of sharedFrom. Expired, silently, in the destructor; a loud failure in the
// constructor.
template <class T>
std::weak_ptr<T> weakFrom(T* self) {
    bool owned = false;
    auto shared = detail::lockSelf(self, owned);
    if (!owned) detail::reportNoSharedOwner("weakFrom");
    return shared;
}

// Wraps `fn` so it runs only while the object behind `weak` lives; afterwards calls are dropped
// silently. `fn` is called with the object first: a member function or a lambda taking `T&`.
// One that takes nothing beyond the object ignores the call's arguments. The object is kept
// alive for the length of each call. `fn` may be a mutable lambda (one that moves out what it
// captured, for a call made once).
//   loop.postDelayed(1, bindWeak(weak_from_this(), &Player::tick));
template <class T, class F>
auto bindWeak(std::weak_ptr<T> weak, F fn) {
    return detail::WeakBound<T, F>{std::move(weak), std::move(fn)};
}

template <class T, class F>
auto bindWeak(const std::shared_ptr<T>& shared, F fn) {
    return bindWeak(std::weak_ptr<T>(shared), std::move(fn));
}

// The same for `this`, from any class deriving from std::enable_shared_from_this:
//   timer_ = base::Timer::scheduled(1.0, true, base::bindWeak(this, &Countdown::tick));
// Binding in a constructor fails loudly (there is no owner yet); in a destructor the result is
// simply never called.
template <class T, class F>
auto bindWeak(T* self, F fn) {
    return bindWeak(weakFrom(self), std::move(fn));
}

}  // namespace base
