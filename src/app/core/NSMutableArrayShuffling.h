/*
 * Shuffles a vector in place with a random engine that each thread seeds once and then keeps.
 */
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

// In-place forward Fisher-Yates shuffle: every permutation equally likely.
template <class T>
void shuffle(std::vector<T>& list) {
    static thread_local std::mt19937 engine{std::random_device{}()};
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        // The offset counts from i: with 5 items and i = 3 it is 0 or 1, so j is 3 or 4.
        std::uniform_int_distribution<std::uint32_t> pick(
            0, static_cast<std::uint32_t>(list.size()) - i - 1);
        std::uint32_t j = i + pick(engine);
        using std::swap;
        swap(list[i], list[j]);
    }
}
