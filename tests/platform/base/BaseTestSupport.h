/*
 * Gives tests a capture of log messages, a fixture with a scratch folder, and helpers that read
 * and write whole files. The capture registers a sink with the shared log for its own lifetime and
 * then puts the former level back, so captures that change the level should end in the reverse
 * order of their making.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace basetest {

// Collects the messages of log lines while alive, optionally lowering the level threshold.
class LogCapture {
  public:
    explicit LogCapture(std::optional<base::log::Level> threshold = std::nullopt)
        : sink_(std::make_shared<Sink>()), previous_(base::log::level()) {
        // previous_ was read in the initializer list, before this line, so it holds the level to
        // go back to.
        if (threshold) base::log::setLevel(*threshold);
        base::log::addSink(sink_);
    }
    ~LogCapture() {
        base::log::removeSink(sink_);
        // The level is put back even when no threshold was given, which also undoes a setLevel
        // made by the test meanwhile.
        base::log::setLevel(previous_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }
    bool contains(const std::string& part) const {
        // messages() returns a copy taken under the lock, so the search itself does not hold up
        // threads that log.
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
    base::log::Level previous_;
};

// A fixture with a fresh folder of its own below the test home, removed afterwards.
class ScratchDirTest : public ::testing::Test {
  protected:
    explicit ScratchDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        const char* home = std::getenv("CORVANA_HOME");
        std::string pattern =
            (fs::path(home ? home : fs::temp_directory_path().string()) / (prefix_ + "-XXXXXX"))
                .string();
        // mkdtemp replaces the six X's in pattern's own buffer, so afterwards pattern is the name
        // of the new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const {
        return (std::filesystem::path(dir_) / name).string();
    }

    std::string dir_;

  private:
    std::string prefix_;
};

// Writes a whole file, making its folders.
inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so readers called next see the
    // text; former content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// A whole file as bytes; empty when it cannot be read.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace basetest
