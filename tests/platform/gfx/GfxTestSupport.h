#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/gfx/Image.h"

namespace gfxtest {

// Collects log lines while alive.
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<Sink>()) { base::log::addSink(sink_); }
    ~LogCapture() { base::log::removeSink(sink_); }

    std::vector<std::string> messages() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    bool contains(const std::string& part) const {
        for (const auto& m : messages()) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }

  private:
    struct Sink : base::log::Sink {
        void write(const base::log::Record& r) override {
            std::lock_guard lock(mutex);
            lines.push_back(r.message);
        }
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> sink_;
};

// Pixels with at least `minAlpha` inside a rectangle of pixels [x0, x1) x [y0, y1).
inline int inkCount(const gfx::Image& image, int x0, int y0, int x1, int y1, int minAlpha = 1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (image.pixel(x, y).alpha8() >= minAlpha) ++n;
        }
    }
    return n;
}

inline int inkCount(const gfx::Image& image) {
    return inkCount(image, 0, 0, image.pixelWidth(), image.pixelHeight());
}

}  // namespace gfxtest
