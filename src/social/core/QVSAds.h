#pragma once

#include <memory>

// The ads marketplace: cross-promotion offers and server messages. Least form: it records the
// launches it was told about and whether it may present this launch.
class QVSAds {
  public:
    static std::shared_ptr<QVSAds> ads();
    // Forgets the shared marketplace; for tests.
    static void resetAds();

    // Marks the offers and messages for refresh, allows presenting during this launch and runs
    // the refresh chain on the main loop.
    void processAppLaunch();

    int appLaunchCount() const { return appLaunchCount_; }
    bool isPresentingAllowed() const { return presentingAllowed_; }
    bool offersNeedRefresh() const { return offersNeedRefresh_; }
    bool messagesNeedRefresh() const { return messagesNeedRefresh_; }
    int refreshCount() const { return refreshCount_; }

  private:
    void refresh();

    int appLaunchCount_ = 0;
    bool presentingAllowed_ = false;
    bool offersNeedRefresh_ = false;
    bool messagesNeedRefresh_ = false;
    int refreshCount_ = 0;
};
