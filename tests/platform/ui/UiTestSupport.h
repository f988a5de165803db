#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/base/Log.h"

namespace uitest {

// A package of its own for a test: layout files are written under layouts/.
class TestBundle {
  public:
    TestBundle() {
        const char* home = std::getenv("CORVANA_HOME");
        dir_ = std::filesystem::path(home ? home : "/tmp") / "bundle";
        std::filesystem::create_directories(dir_ / "layouts");
        base::Bundle::setMain(base::Bundle::atPath(dir_.string()));
    }
    void layout(const std::string& name, const std::string& json) const {
        std::ofstream(dir_ / "layouts" / (name + ".json")) << json;
    }
    std::string path() const { return dir_.string(); }

  private:
    std::filesystem::path dir_;
};

// Collects log lines while alive.
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<Sink>()) { base::log::addSink(sink_); }
    ~LogCapture() { base::log::removeSink(sink_); }
    bool contains(const std::string& part) const {
        std::lock_guard lock(sink_->mutex);
        for (const auto& m : sink_->lines) {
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
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace uitest
