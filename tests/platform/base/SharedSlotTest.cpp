/*
 * Exercises the reset of shared state: slots make their object on the first get,
 * resetSharedObjects drops it, and the next get makes a new one. The first tests use local slots
 * whose makers count or record, to show when objects are made and in which order they go. The
 * later ones call the same reset and check that the main run loop, the default notification centre
 * and the log let go of what was added to them. The reset works on the whole process, so nothing
 * shared can be expected to outlive it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace base {
namespace {

// Notes its own end in a shared list, so that tests can see the order objects are dropped in.
struct Tracked {
    Tracked(std::string name, std::vector<std::string>& ends) : name(std::move(name)), ends(ends) {}
    ~Tracked() { ends.push_back(name); }
    std::string name;
    // Refers to the test's own list, which is declared before the slots so that it is destroyed
    // after them.
    std::vector<std::string>& ends;
};

class RecordingSink : public log::Sink {
  public:
    void write(const log::Record& record) override { messages.push_back(record.message); }
    std::vector<std::string> messages;
};

TEST(SharedSlot, MakesOnFirstUseAndAgainAfterAReset) {
    int made = 0;
    // The value tells how often the maker has run.
    SharedSlot<int> slot([&] { return std::make_shared<int>(++made); });
    EXPECT_FALSE(slot.peek());
    auto first = slot.get();
    EXPECT_EQ(*first, 1);
    // Compares pointers, so an equal but newly made object would fail.
    EXPECT_EQ(slot.get(), first);
    resetSharedObjects();
    EXPECT_FALSE(slot.peek());
    EXPECT_EQ(*slot.get(), 2);
    EXPECT_EQ(*first, 1);  // a holder keeps the old object alive
}

TEST(SharedSlot, SetReplacesAndNullMakesAgain) {
    SharedSlot<std::string> slot([] { return std::make_shared<std::string>("made"); });
    slot.set(std::make_shared<std::string>("given"));
    EXPECT_EQ(*slot.get(), "given");
    // Null empties the slot rather than being kept as its value, so the next get calls the maker.
    slot.set(nullptr);
    EXPECT_EQ(*slot.get(), "made");
    slot.set(std::make_shared<std::string>("given again"));
    // An object that was set goes the same way as a made one, and the maker is still in place.
    resetSharedObjects();
    EXPECT_EQ(*slot.get(), "made");
}

TEST(SharedSlot, AMakerMayAnswerNothing) {
    // With no maker, get gives null until something is set, and again after a reset.
    SharedSlot<int> slot(nullptr);
    EXPECT_FALSE(slot.get());
    slot.set(std::make_shared<int>(7));
    EXPECT_EQ(*slot.get(), 7);
    resetSharedObjects();
    EXPECT_FALSE(slot.get());
}

TEST(SharedSlot, ObjectsAreDroppedNewestFirst) {
    std::vector<std::string> ends;
    SharedSlot<Tracked> older([&] { return std::make_shared<Tracked>("older", ends); });
    SharedSlot<Tracked> newer([&] {
        older.get();  // built on the older one, which is made first
        return std::make_shared<Tracked>("newer", ends);
    });
    newer.get();
    resetSharedObjects();
    // The order follows when objects were finished, not which get came first: newer's maker
    // completes the older object before its own.
    EXPECT_EQ(ends, (std::vector<std::string>{"newer", "older"}));
}

TEST(SharedSlot, WhatADestructorMakesAgainIsDroppedToo) {
    std::vector<std::string> ends;
    SharedSlot<Tracked> registry([&] { return std::make_shared<Tracked>("registry", ends); });
    struct Client {
        explicit Client(SharedSlot<Tracked>& registry) : registry(registry) {}
        ~Client() { registry.get(); }  // asks for the registry on its way out
        SharedSlot<Tracked>& registry;
    };
    SharedSlot<Client> client([&] { return std::make_shared<Client>(registry); });
    client.get();
    // The registry does not exist until the client's destructor asks for it in the middle of this
    // reset. The reset has to go on until that one is dropped too, hence a single end and an empty
    // slot.
    resetSharedObjects();
    EXPECT_EQ(ends, (std::vector<std::string>{"registry"}));
    EXPECT_FALSE(registry.peek());
}

TEST(SharedSlot, ClearHooksRunAtEveryResetAndDropsOnlyOnce) {
    auto clears = std::make_shared<int>(0);  // the clear hook stays for the life of the process
    int drops = 0;
    registerSharedClear([clears] { ++*clears; });
    // May refer to a local only because this hook is used up by the first reset below; the clear
    // hook runs each time and so shares ownership of its counter.
    registerSharedReset([&] { ++drops; });
    resetSharedObjects();
    resetSharedObjects();
    EXPECT_EQ(*clears, 2);
    EXPECT_EQ(drops, 1);
}

TEST(SharedSlot, ASlotThatWentAwayLeavesTheReset) {
    auto slot = std::make_unique<SharedSlot<int>>();
    slot->get();
    slot.reset();
    resetSharedObjects();  // would touch the freed slot otherwise
}

TEST(SharedValue, GoesBackToItsFirstValue) {
    // Static, so it is still there for the resets of later tests.
    static SharedValue<int> counter{3};
    counter = 10;
    ++counter;
    EXPECT_EQ(counter.load(), 11);
    resetSharedObjects();
    EXPECT_EQ(counter.load(), 3);
}

TEST(SharedReset, TheMainLoopDropsItsWork) {
    auto& loop = RunLoop::main();
    int ran = 0;
    loop.post([&] { ++ran; });
    loop.postDelayed(1, [&] { ++ran; });
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    loop.addFd(fds[0], RunLoop::kRead, [&](unsigned) { ++ran; });
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    // One task is queued, one is waiting for its time and one pipe is readable. All refer to `ran`
    // on this stack, so none may survive.
    resetSharedObjects();
    EXPECT_EQ(loop.pendingDelayedCount(), 0u);
    loop.advance(2);
    // Gives the loop real time to look at the pipe, which still holds its byte.
    loop.runUntil([] { return false; }, 0.05);
    EXPECT_EQ(ran, 0);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(SharedReset, TheDefaultCentreForgetsItsObservers) {
    int heard = 0;
    // The subscription is kept alive, so the silence below comes from the reset and not from its
    // end.
    auto subscription = NotificationCenter::defaultCenter().addObserver(
        "Ping", [&](const Notification&) { ++heard; });
    resetSharedObjects();
    NotificationCenter::defaultCenter().post("Ping");
    EXPECT_EQ(heard, 0);
}

TEST(SharedReset, TheLogGetsBackItsOutputsAndLevel) {
    auto sink = std::make_shared<RecordingSink>();
    log::addSink(sink);
    log::setLevel(log::Level::Error);
    resetSharedObjects();
    // The level has to be checked first: at Error the warning would be dropped anyway, and an
    // empty sink would prove nothing.
    EXPECT_EQ(log::level(), log::Level::Info);
    LOG_WARNING("after the reset");
    EXPECT_TRUE(sink->messages.empty());
}

}  // namespace
}  // namespace base
