/*
 * Checks the callables that bindWeak and bindWeakOr build from an object and a function: they hold
 * the object weakly, run while it lives, and afterwards do nothing or give a fallback answer.
 * Counter and Derived supply the objects, and their running total shows which function ran and
 * with what. The lifetime tests make a shared object, bind to it, call, drop the last owner and
 * call again. The later tests bind where no shared owner exists: in a destructor the result must
 * be inert, while in a constructor or on the stack a debug build must die.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WeakCallback.h"
#include "platform/base/WeakCallbackOr.h"

namespace base {
namespace {

// The inheritance must stay public, since otherwise make_shared cannot reach the base to record
// the owner.
class Counter : public std::enable_shared_from_this<Counter> {
  public:
    virtual ~Counter() = default;
    void add(int n) { total += n; }
    void bump() { ++total; }
    int total = 0;
};

// Derives from the enable_shared_from_this class and puts another base first, so that `this`
// differs from the address that shared_from_this() knows.
struct Padding {
    // The virtual table pointer and the array give this base a size, so the Counter part of a
    // Derived starts at a later address.
    virtual ~Padding() = default;
    long pad[3] = {1, 2, 3};
};

class Derived : public Padding, public Counter {
  public:
    // Doubling tells this function apart from add: a call with 5 gives 10 here and 5 there.
    std::function<void(int)> adder() { return bindWeak(this, &Derived::addTwice); }
    std::function<void()> bumper() {
        return bindWeak(this, [](Derived& self) { self.bump(); });
    }
    // shared_from_this() alone would give a pointer to Counter; sharedFrom takes the type from the
    // pointer passed in.
    std::shared_ptr<Derived> self() { return sharedFrom(this); }
    std::weak_ptr<Derived> weakSelf() { return weakFrom(this); }
    void addTwice(int n) { total += 2 * n; }
};

TEST(WeakCallbackTest, RunsWhileTheObjectLivesAndIsDroppedAfter) {
    struct Case {
        const char* what;
        std::function<std::function<void(int)>(const std::shared_ptr<Derived>&)> bind;
        int expected;  // total after calling with 5
    };
    std::vector<Case> cases{
        {"member function of the derived class", [](auto& d) { return d->adder(); }, 10},
        {"lambda taking T&",
         [](auto& d) { return bindWeak(d, [](Derived& self, int n) { self.add(n); }); }, 5},
        {"base member function through a weak_ptr",
         [](auto& d) { return bindWeak(std::weak_ptr<Counter>(d), &Counter::add); }, 5},
        {"function ignoring the call's arguments",
         [](auto& d) { return bindWeak(d, &Counter::bump); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so the total starts from 0.
        auto object = std::make_shared<Derived>();
        auto fn = c.bind(object);
        fn(5);
        EXPECT_EQ(object->total, c.expected);
        std::weak_ptr<Derived> weak = object;
        object.reset();
        // The test held the only owner, so a callable that kept a shared_ptr would leave this
        // unexpired.
        EXPECT_TRUE(weak.expired()) << "the callable must not own the object";
        fn(5);  // dropped silently
    }
}

TEST(WeakCallbackTest, AnsweringCallsFallBackOnceTheObjectHasGone) {
    auto object = std::make_shared<Derived>();
    std::function<int(int)> withValue =
        bindWeakOr(object.get(), -1, [](Derived& self, int n) { return self.total + n; });
    std::function<std::string(const std::string&)> withFunction = bindWeakOr(
        std::weak_ptr<Counter>(object), [](const std::string& s) { return s + "?"; },
        [](Counter& self, const std::string& s) { return s + std::to_string(self.total); });
    // Set after both bindings, so 3 + 4 = 7 shows that the object is read at the time of the call.
    object->total = 3;
    EXPECT_EQ(withValue(4), 7);
    EXPECT_EQ(withFunction("n="), "n=3");
    std::weak_ptr<Derived> weak = object;
    object.reset();
    EXPECT_TRUE(weak.expired()) << "the callable must not own the object";
    EXPECT_EQ(withValue(4), -1);
    // A fallback that is a function gets the call's own arguments, so "n=" becomes "n=?".
    EXPECT_EQ(withFunction("n="), "n=?");
}

TEST(WeakCallbackTest, KeepsTheObjectAliveForTheLengthOfTheCall) {
    auto object = std::make_shared<Derived>();
    // Capturing the owner by reference lets the function drop it halfway, so only a lock held by
    // the callable keeps self valid.
    auto fn = bindWeak(object.get(), [&object](Derived& self) {
        object.reset();  // the last outside owner goes
        self.bump();     // still valid here
    });
    fn();
    // Shows that the function did run; had the call been dropped, the owner would still be set.
    EXPECT_EQ(object, nullptr);
}

TEST(WeakCallbackTest, SharedFromGivesTheDerivedTypeAndTheSameObject) {
    auto object = std::make_shared<Derived>();
    std::shared_ptr<Derived> self = object->self();
    EXPECT_EQ(self.get(), object.get());
    EXPECT_EQ(object->weakSelf().lock().get(), object.get());
    // The temporary from lock() is gone by now, so object and self are the two owners counted.
    EXPECT_EQ(self.use_count(), object.use_count());  // shares the one owner

    object->bumper()();
    EXPECT_EQ(object->total, 1);
}

// Binds in its destructor: the result must be inert, not a failure.
class BindsInDestructor : public std::enable_shared_from_this<BindsInDestructor> {
  public:
    explicit BindsInDestructor(std::function<void()>& out) : out_(out) {}
    ~BindsInDestructor() {
        // The owner count has already reached zero when a destructor runs, so there is nothing
        // left to lock. The abort turns any later run into a failure.
        out_ = bindWeak(this, [](BindsInDestructor&) { std::abort(); });
    }

  private:
    std::function<void()>& out_;
};

TEST(WeakCallbackTest, BindingInTheDestructorGivesACallThatNeverRuns) {
    std::function<void()> fn;
    // reset() drops the only owner, so the destructor runs and fills fn before the next line.
    std::make_shared<BindsInDestructor>(fn).reset();
    // An empty std::function would throw when called, so an inert result must still hold a
    // callable.
    ASSERT_TRUE(fn);
    fn();
}

class BindsInConstructor : public std::enable_shared_from_this<BindsInConstructor> {
  public:
    // make_shared records the owner only after the constructor returns, so binding here finds
    // none.
    BindsInConstructor() {
        fn_ = bindWeak(this, [](BindsInConstructor&) {});
    }
    std::function<void()> fn_;
};

class SharesInConstructor : public std::enable_shared_from_this<SharesInConstructor> {
  public:
    SharesInConstructor() { self_ = sharedFrom(this); }
    std::shared_ptr<SharesInConstructor> self_;
};

#ifndef NDEBUG
TEST(WeakCallbackDeathTest, UsingSelfInTheConstructorFailsLoudly) {
    // This style runs the binary afresh for the child process instead of going on from a fork,
    // which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::make_shared<BindsInConstructor>(),
                 "weakFrom: the object has no shared owner");
    EXPECT_DEATH(std::make_shared<SharesInConstructor>(),
                 "sharedFrom: the object has no shared owner");
    // An object that no shared_ptr has owned fails in the same way, even when fully constructed.
    Counter onTheStack;
    EXPECT_DEATH(bindWeak(&onTheStack, &Counter::bump), "no shared owner");
}
#endif

}  // namespace
}  // namespace base
