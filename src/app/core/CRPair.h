/*
 * Bundles two values in a mutable object handed out by shared pointer; the arguments are moved in,
 * and a change through a setter is seen by everyone holding the same pair.
 */
#pragma once

#include <memory>

#include "platform/base/Value.h"

// A pair of values, either of which may be none.
class CRPair {
  public:
    static std::shared_ptr<CRPair> pairWithFirst(base::Value first, base::Value second) {
        auto p = std::make_shared<CRPair>();
        p->first_ = std::move(first);
        p->second_ = std::move(second);
        return p;
    }

    const base::Value& first() const { return first_; }
    void setFirst(base::Value v) { first_ = std::move(v); }
    const base::Value& second() const { return second_; }
    void setSecond(base::Value v) { second_ = std::move(v); }

  private:
    base::Value first_;
    base::Value second_;
};
