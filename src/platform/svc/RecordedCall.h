#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

namespace svc {

// One call that a recording stand-in received: the operation's name and its arguments.
struct RecordedCall {
    std::string name;
    base::Value args;  // a dictionary of the arguments by name; null when there are none
    bool operator==(const RecordedCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedCall& call) {
    return out << call.name << ' ' << call.args.description();
}

// The call log the recording stand-ins share: what they were asked, in order. Thread-safe.
class CallRecorder {
  public:
    std::vector<RecordedCall> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The calls of one operation, in order.
    std::vector<RecordedCall> calls(std::string_view name) const {
        std::lock_guard lock(mutex_);
        std::vector<RecordedCall> picked;
        for (const auto& call : calls_)
            if (call.name == name) picked.push_back(call);
        return picked;
    }
    std::vector<std::string> callNames() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& call : calls_) names.push_back(call.name);
        return names;
    }
    void clearCalls() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

  protected:
    void record(std::string name, base::Value args = {}) {
        std::lock_guard lock(mutex_);
        calls_.push_back({std::move(name), std::move(args)});
    }

  private:
    mutable std::mutex mutex_;
    std::vector<RecordedCall> calls_;
};

}  // namespace svc
