/*
 * Gives a test a main bundle in a directory it can fill, so that code reading layouts through
 * base::Bundle finds the files the test wrote.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/BaseTestSupport.h"
#include "platform/base/Bundle.h"

namespace uitest {

// A package of its own for a test: layout files are written under layouts/.
class TestBundle {
  public:
    // Create this before the code under test looks up the main bundle, since the constructor
    // replaces it.
    TestBundle() {
        const char* home = std::getenv("CORVANA_HOME");
        dir_ = std::filesystem::path(home ? home : "/tmp") / "bundle";
        std::filesystem::create_directories(dir_ / "layouts");
        base::Bundle::setMain(base::Bundle::atPath(dir_.string()));
    }
    void layout(const std::string& name, const std::string& json) const {
        // The temporary stream closes at the end of the statement, so the file is complete on
        // return; a second call with the same name overwrites it.
        std::ofstream(dir_ / "layouts" / (name + ".json")) << json;
    }
    std::string path() const { return dir_.string(); }

  private:
    std::filesystem::path dir_;
};

using LogCapture = basetest::LogCapture;

}  // namespace uitest
