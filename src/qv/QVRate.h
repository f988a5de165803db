#pragma once

#include <memory>
#include <string>

// The rate prompt. Least form: the settings read when a prompt is shown; the prompt itself and
// its feedback form come with its full body.
class QVRate {
  public:
    // The shared prompt, made on first use.
    static std::shared_ptr<QVRate> sharedInstance();
    // Forgets the shared prompt; for tests.
    static void resetForTesting();

    const std::string& appStoreID() const { return appStoreID_; }
    void setAppStoreID(const std::string& id) { appStoreID_ = id; }
    // Straight to the store page instead of the store alert.
    bool forceToAppStore() const { return forceToAppStore_; }
    void setForceToAppStore(bool force) { forceToAppStore_ = force; }
    // A store lookup for the country "150" asks for "US" instead of "EU".
    bool shouldReplaceEUtoUSA() const { return replaceEUtoUSA_; }
    void setShouldReplaceEUtoUSA(bool replace) { replaceEUtoUSA_ = replace; }

  private:
    std::string appStoreID_;
    bool forceToAppStore_ = false;
    bool replaceEUtoUSA_ = false;
};
