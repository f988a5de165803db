/*
 * Puts the process into a known state for the qv tests: time zone, locale, pasteboard folder, user
 * defaults and, through TempBundle, the main bundle. All of these are process-wide, so a test sets
 * them up before it runs code that reads them. Each file written through TempBundle installs a new
 * bundle object over the same folder, and the time helpers read whichever clock is current.
 */
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Locale.h"
#include "platform/base/TimeZone.h"
#include "platform/base/UserDefaults.h"
#include "platform/svc/Pasteboard.h"

namespace qvtest {

// A throw-away application package under the test's home, installed as the main bundle.
class TempBundle {
  public:
    // The folder must exist and root_ be set before setVersion, which writes into it.
    explicit TempBundle(const std::string& build = "1", const std::string& shortVersion = "1.0") {
        root_ = base::files::join(base::files::home(), "package");
        EXPECT_TRUE(base::files::createDirectories(root_));
        setVersion(build, shortVersion);
    }
    // Only the main bundle is reset; the files stay in the test's home.
    ~TempBundle() { base::Bundle::setMain(nullptr); }

    // A new package object, as after an update of the application.
    void setVersion(const std::string& build, const std::string& shortVersion = "1.0") {
        // Both strings go into the JSON unescaped, so they must not hold quotes or backslashes.
        write("Info.json",
              "{\"CFBundleIdentifier\": \"com.example.qvtest\", "
              "\"CFBundleVersion\": \"" +
                  build +
                  "\", "
                  "\"CFBundleShortVersionString\": \"" +
                  shortVersion + "\"}");
        base::Bundle::setMain(base::Bundle::atPath(root_));
    }

    // Missing parent folders are made first, and the full path is returned.
    std::string write(const std::string& relative, const std::string& text) {
        auto path = base::files::join(root_, relative);
        EXPECT_TRUE(base::files::createDirectories(base::files::deletingLastPathComponent(path)));
        EXPECT_TRUE(base::writeFileAtomically(path, text));
        base::Bundle::setMain(base::Bundle::atPath(root_));
        return path;
    }
    const std::string& root() const { return root_; }

  private:
    std::string root_;
};

inline std::shared_ptr<base::ManualClock> manualClock() {
    // The cast is unchecked: the current clock must be a ManualClock.
    return std::static_pointer_cast<base::ManualClock>(base::Clock::current());
}

inline base::Time now() {
    return base::Clock::current()->now();
}

// UTC, en_US, and the pasteboards in the test's home.
inline void useTestEnvironment() {
    base::TimeZone::setDefault(base::TimeZone::utc());
    base::Locale::setCurrent(base::Locale("en_US"));
    auto folder = base::files::join(base::files::home(), "pasteboards");
    // Set before the reset, so that pasteboards made afterwards find this folder; the 1 replaces a
    // value already there.
    setenv("CORVANA_PASTEBOARD_DIR", folder.c_str(), 1);
    svc::Pasteboard::resetForTesting();
    base::UserDefaults::resetStandard();
}

}  // namespace qvtest
