// libFuzzer target: the home's kept workout list, read from the caches folder.
// Run by scripts/fuzz; its corpus is replayed by ctest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/workouts/KeptWorkoutList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto list = KeptWorkoutList::parse(text);
    if (!list) return 0;
    if (list->size() > KeptWorkoutList::kMaxWorkouts) __builtin_trap();
    for (const auto& w : *list)
        if (!KeptWorkoutList::isKeepable(w)) __builtin_trap();
    // What is read writes back as the same list.
    auto again = KeptWorkoutList::parse(KeptWorkoutList::text(*list));
    if (!again || *again != *list) __builtin_trap();
    return 0;
}
