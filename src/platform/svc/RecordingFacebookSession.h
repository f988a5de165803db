#pragma once

#include "platform/svc/FacebookSession.h"
#include "platform/svc/RecordedCall.h"

namespace svc {

// Keeps every call ("handleOpenURL" {"url", "handled"}, "handleDidBecomeActive", "close"), in
// order. Takes the URLs whose scheme is "fb" followed by FacebookSettings' default application
// id (any case, as schemes are); none while no id is set.
class RecordingFacebookSession : public FacebookSession, public CallRecorder {
  public:
    bool handleOpenURL(const std::string& url) override;
    void handleDidBecomeActive() override;
    void close() override;

    bool isClosed() const { return closed_; }

  private:
    bool closed_ = false;
};

}  // namespace svc
